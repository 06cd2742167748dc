// The command line is a front-end of the shop library: the library's names are used as the command line's own.
#pragma once

namespace shop {
namespace batch {}
namespace doctor {}
namespace log {}
}  // namespace shop

namespace cli {
using namespace shop;
namespace batch {
using namespace shop::batch;
}
namespace doctor {
using namespace shop::doctor;
}
namespace log {
using namespace shop::log;
}
}  // namespace cli
