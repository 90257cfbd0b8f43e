// Where the system cannot fork, mzdump -j uses threads only.

#include "Workers.h"

namespace mzdump {

bool Workers::Start(unsigned, bool) {
    return false;
}
Workers::~Workers() = default;
bool Workers::SendBlock(unsigned, const std::string&) {
    return false;
}
bool Workers::Receive(unsigned, Result&) {
    return false;
}

} // namespace mzdump
