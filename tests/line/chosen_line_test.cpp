// The line start-up may still choose: built at the first open from the
// latest choice, kept across the idle reset, carrier events passed on.
#include "line/chosen_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_platform.h"

namespace galeview::platform {
namespace {

using testing::ScriptedLine;
using testing::VirtualClock;

struct Built {
    line::LineChoice choice;
    ScriptedLine* line;
};

class ChosenLineTest : public ::testing::Test {
protected:
    line::ChosenLine makeLine(line::LineChoice initial) {
        return line::ChosenLine(std::move(initial), [this](const line::LineChoice& c) {
            auto line = std::make_unique<ScriptedLine>(clock);
            built.push_back({c, line.get()});
            return line;
        });
    }
    VirtualClock clock;
    std::vector<Built> built;
    std::uint16_t irq = 0;
};

TEST_F(ChosenLineTest, BuildsTheLatestChoiceAtTheFirstOpenAndKeepsItAcrossReopens) {
    line::ChosenLine line = makeLine({.kind = line::LineKind::Stdio});
    EXPECT_EQ(line.pollFd(), -1);
    line.send("before open");  // nothing built yet: goes nowhere
    EXPECT_FALSE(line.charsWaiting());
    EXPECT_TRUE(built.empty());

    line.choose({.kind = line::LineKind::Fd, .fd = 7, .telnet = true});
    ASSERT_TRUE(line.open(1, irq, 3, 0));
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].choice.kind, line::LineKind::Fd);
    EXPECT_EQ(built[0].choice.fd, 7);
    EXPECT_TRUE(built[0].choice.telnet);

    built[0].line->type("k");
    line.send("hello");
    EXPECT_TRUE(line.charsWaiting());
    EXPECT_EQ(line.readChar(), 'k');
    EXPECT_EQ(built[0].line->sent(), "hello");

    line.close();
    ASSERT_TRUE(line.open(1, irq, 3, 0));  // the idle reset: same stack, same connection
    EXPECT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].line->opens(), 2);
}

TEST_F(ChosenLineTest, ChoosingAgainAfterOpenBuildsAFreshStack) {
    line::ChosenLine line = makeLine({.kind = line::LineKind::Stdio});
    ASSERT_TRUE(line.open(1, irq, 3, 0));
    line.choose({.kind = line::LineKind::None});
    EXPECT_FALSE(built[0].line->isOpen());
    EXPECT_EQ(line.built(), nullptr);
    ASSERT_TRUE(line.open(1, irq, 3, 0));
    ASSERT_EQ(built.size(), 2u);
    EXPECT_EQ(built[1].choice.kind, line::LineKind::None);
}

TEST_F(ChosenLineTest, CarrierLossReachesTheDoorOnlyWhileArmed) {
    line::ChosenLine line = makeLine({.kind = line::LineKind::Stdio});
    ASSERT_TRUE(line.open(1, irq, 3, 0));
    built[0].line->dropCarrier();

    line.armCarrierEvent(false);
    EXPECT_FALSE(line.charsWaiting());
    EXPECT_FALSE(line.takeCarrierEvent());

    line.armCarrierEvent(true);
    line.send("x");
    EXPECT_TRUE(line.takeCarrierEvent());
    EXPECT_TRUE(line.carrierLost());
}

}  // namespace
}  // namespace galeview::platform
