// Error lines that the framework writes only in debug mode (a panel's missing widget).
// Debug mode is a setting of the game's tables, above the framework: the game hands
// in the writer at start-up (its debug tools); until then these lines go nowhere.
#pragma once

#include <functional>
#include <string_view>

namespace net::quillfen::debuglog {

void SetErrorWriter(std::function<void(std::string_view)> writer);
void Error(std::string_view line);

}  // namespace net::quillfen::debuglog
