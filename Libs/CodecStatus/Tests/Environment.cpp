// The program's stand-in configuration service, made before the first test.
#include "CodecTestSupport.h"

namespace {
const bool Registered = [] {
    ::testing::AddGlobalTestEnvironment(new CodecTest::ServiceEnvironment);
    return true;
}();
} // namespace
