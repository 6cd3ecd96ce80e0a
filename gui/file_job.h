#pragma once

// A save's or load's copy of the records on a thread of its own (see RecordsCopy), so the window
// answers while a long experiment is copied. The thread touches no widget and nothing of the
// experiment: the window polls how far it is and finishes the save or load once it has ended.

#include "experiment/records_copy.h"

#include <atomic>
#include <thread>

namespace tav::gui {

class FileJob {
public:
    explicit FileJob(RecordsCopy copy);
    ~FileJob(); // stops a save and waits for the thread
    FileJob(const FileJob&) = delete;
    FileJob& operator=(const FileJob&) = delete;

    // Asks a save to stop after the run of records under way (its file is then not written);
    // a load goes on to its end.
    void cancel() { cancel_ = true; }
    [[nodiscard]] bool finished() const { return finished_; }
    // How far it is, 0 to 1000.
    [[nodiscard]] int permille() const { return permille_; }
    // The copy, to be finished once the thread has ended (waits for it).
    [[nodiscard]] RecordsCopy& copy();

private:
    void run();

    RecordsCopy copy_;
    std::atomic<bool> cancel_ = false;
    std::atomic<bool> finished_ = false;
    std::atomic<int> permille_ = 0;
    std::thread thread_;
};

} // namespace tav::gui
