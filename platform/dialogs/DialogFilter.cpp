/*
 * Cuts the filter text at each "|" into fields, then takes the fields two at a time as description
 * and patterns.
 */
#include "platform/dialogs/DialogFilter.h"

namespace ximage3 {

std::vector<TFilterEntry> ParseDialogFilter(const std::string& filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Running once more at start == size keeps an empty last field: "A|" gives "A" and "". An
    // empty filter gives no entries.
    while (start <= filter.size() && !filter.empty()) {
        std::size_t bar = filter.find('|', start);
        if (bar == std::string::npos) bar = filter.size();
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<TFilterEntry> entries;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        TFilterEntry entry{parts[i], {}};
        // An odd field count leaves the last description unpaired.
        std::string patterns = i + 1 < parts.size() ? parts[i + 1] : std::string("*");
        std::size_t from = 0;
        while (from <= patterns.size()) {
            std::size_t semi = patterns.find(';', from);
            if (semi == std::string::npos) semi = patterns.size();
            std::string p = patterns.substr(from, semi - from);
            while (!p.empty() && p.front() == ' ') p.erase(p.begin());
            while (!p.empty() && p.back() == ' ') p.pop_back();
            if (!p.empty()) entry.Patterns.push_back(p);
            // After the last pattern this is size + 1, which ends the loop.
            from = semi + 1;
        }
        // Reached when the field held only blanks and semicolons, as in "A| ; ".
        if (entry.Patterns.empty()) entry.Patterns.push_back("*");
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace ximage3
