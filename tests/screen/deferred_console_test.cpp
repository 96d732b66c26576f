// The deferred console: the terminal is set up at the first show of the
// screen, and what a console that cannot be had leaves behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "screen/deferred_console.h"

using namespace galeview::screen;

namespace {

// A terminal that logs what the door asks of it.
class LoggingConsole final : public SysopConsole {
public:
    explicit LoggingConsole(std::vector<std::string>& log) : log_(log) {}
    void present(const TextScreen&) override { log_.push_back("present"); }
    std::string readKey() override { return "k"; }
    int pollFd() const override { return 7; }
    void suspend() override { log_.push_back("suspend"); }
    bool interactive() const override { return true; }

private:
    std::vector<std::string>& log_;
};

TEST(DeferredConsole, IsSetUpAtTheFirstShowAndNotBefore) {
    std::vector<std::string> log;
    int made = 0;
    DeferredConsole console([&]() -> std::unique_ptr<SysopConsole> {
        ++made;
        log.push_back("made");
        return std::make_unique<LoggingConsole>(log);
    });
    // Start-up looks for keys before anything is shown.
    EXPECT_EQ(console.readKey(), "");
    EXPECT_EQ(console.pollFd(), -1);
    EXPECT_EQ(made, 0);

    TextScreen screen;
    console.present(screen);
    console.present(screen);
    EXPECT_EQ(console.readKey(), "k");
    EXPECT_EQ(console.pollFd(), 7);
    EXPECT_TRUE(console.interactive());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"made", "present", "present"}));
}

// Whether a real terminal shows the screen is the terminal's own answer,
// so one that cannot be had is known before a local logon relies on it.
TEST(DeferredConsole, AskingWhetherItIsATerminalSetsItUp) {
    int made = 0;
    DeferredConsole console([&] {
        ++made;
        return std::unique_ptr<SysopConsole>();
    });
    EXPECT_FALSE(console.interactive());
    EXPECT_EQ(made, 1);
}

TEST(DeferredConsole, HandingTheTerminalAwaySetsItUpFirst) {
    std::vector<std::string> log;
    DeferredConsole console([&] { return std::make_unique<LoggingConsole>(log); });
    console.suspend();
    EXPECT_EQ(log, (std::vector<std::string>{"suspend"}));
    EXPECT_TRUE(console.madeYet());
}

TEST(DeferredConsole, ATerminalThatCannotBeHadLeavesTheScreenInMemory) {
    DeferredConsole console([] { return std::unique_ptr<SysopConsole>(); });
    TextScreen screen;
    console.present(screen);
    EXPECT_FALSE(console.interactive());
    EXPECT_EQ(console.readKey(), "");
    EXPECT_EQ(console.pollFd(), -1);
}

}  // namespace
