// How an interrupt reaches the handlers on Windows.
#include <gtest/gtest.h>

namespace talven::tools {
namespace {

TEST(Interrupts, ASignalRemovesWhatIsTrackedAndEndsTheProcess) {
  GTEST_SKIP() << "Windows has no SIGINT, SIGTERM or SIGHUP to raise in a forked copy of the "
                  "test: the console's Ctrl-C and close events stand in for them, and they "
                  "reach every process of the console at once; the handlers' work is "
                  "Interrupts.TheHandlersRemoveWhatIsTracked";
}

}  // namespace
}  // namespace talven::tools
