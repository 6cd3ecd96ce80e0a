#pragma once

#include <functional>
#include <string>

namespace tav {

// Where the core reports a text for the student (" Array Full ", " File Header Read - Failed ",
// ...). The window shows it in a warning box, tavsim prints it, tests collect it. An empty sink
// drops the text.
using WarningSink = std::function<void(const std::string&)>;

inline void Warn(const WarningSink& sink, const std::string& text) {
    if (sink)
        sink(text);
}

} // namespace tav
