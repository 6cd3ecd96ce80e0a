#pragma once

// The records of the work file to analyse, as they stood when the source was made. The analysis
// opens the file itself, through a handle of its own and never through a link, so that it can
// run on a thread of its own while the experiment goes on writing its records.

#include <cstdint>
#include <memory>

namespace tav {

class RecordsSource {
public:
    // The file's path, header and channels (records_layout.h).
    struct Layout;

    RecordsSource() = default; // no records
    explicit RecordsSource(std::shared_ptr<const Layout> layout) : layout_(std::move(layout)) {}

    // The records the source holds.
    [[nodiscard]] int32_t recordCount() const;
    [[nodiscard]] const Layout* layout() const { return layout_.get(); }

private:
    std::shared_ptr<const Layout> layout_;
};

} // namespace tav
