#include "name_match.h"

#include "normal_form.h"

#include <algorithm>
#include <array>

namespace tav::text {

namespace {

struct PlainQuote {
    std::string_view typographic;
    char plain;
};

constexpr std::array<PlainQuote, 5> PlainQuotes = {{
    {"\u2019", '\''}, // right single quotation mark, the usual typed apostrophe
    {"\u2018", '\''}, // left single quotation mark
    {"\u02BC", '\''}, // modifier letter apostrophe
    {"\u201C", '"'},  // left double quotation mark
    {"\u201D", '"'},  // right double quotation mark
}};

} // namespace

std::string NameForMatching(std::string_view name) {
    const std::string folded = NfcCaseFolded(name);
    std::string out;
    out.reserve(folded.size());
    for (size_t i = 0; i < folded.size();) {
        const std::string_view rest = std::string_view(folded).substr(i);
        const auto quote =
            std::find_if(PlainQuotes.begin(), PlainQuotes.end(),
                         [&](const PlainQuote& q) { return rest.starts_with(q.typographic); });
        if (quote != PlainQuotes.end()) {
            out += quote->plain;
            i += quote->typographic.size();
        } else {
            out += folded[i++];
        }
    }
    return out;
}

} // namespace tav::text
