/*
 * Checks that a parameter identifier list keeps what is added in order, and that a notifier calls
 * its observers once each, in registration order. The order checks let several observers write to
 * one vector: each call appends that observer's tag, so the vector shows who was called and when.
 * Copying, assignment and a notification sent from inside a callback are covered too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Dependencies/Notifier.h"
#include "Dependencies/ParameterIdentifiers.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NotifierTestsCases {

using namespace Qrv::Tavrolix::Configuration;

namespace {

// Appends its tag to a vector it only refers to, so several recorders can write one sequence. The
// vector has to outlive them, so the cases declare it first.
struct Recorder : IConfigurationObserver
{
    explicit Recorder(std::vector<int>& log_, int tag_) : log(log_), tag(tag_) {}
    void OnParameterValueChanged(CONFIGPARAM id) override
    {
        log.push_back(tag);
        last = id;
    }
    std::vector<int>& log;
    int tag;
    CONFIGPARAM last = CFG_PARAM_NONE;
};

} // namespace

TEST(ParameterIdentifiers, HoldsItsIdentifiersInOrder)
{
    ParameterIdentifiers one(CFG_PARAM_TIMECODE_SOURCE);
    ASSERT_EQ(one.Size(), 1u);
    EXPECT_EQ(one[0], 25617u);
    ParameterIdentifiers list;
    list.Add(CFG_PARAM_VIDEO_MODE);
    list.Add(CFG_PARAM_CONFIG_NAME);
    // Repeated on purpose: the list keeps the duplicate as a third entry, unlike the notifier,
    // which ignores a second registration.
    list.Add(CFG_PARAM_VIDEO_MODE);
    EXPECT_EQ(list.identifiers, (std::vector<CONFIGPARAM>{CFG_PARAM_VIDEO_MODE, CFG_PARAM_CONFIG_NAME, CFG_PARAM_VIDEO_MODE}));
    EXPECT_TRUE(list.Contains(CFG_PARAM_CONFIG_NAME));
    EXPECT_FALSE(list.Contains(CFG_PARAM_TIMECODE_SOURCE));
    ParameterIdentifiers copy = list;
    copy.Add(CFG_PARAM_TIMECODE_SOURCE);
    EXPECT_EQ(list.Size(), 3u);
}

TEST(Notifier, CallsEachObserverOnceInRegistrationOrder)
{
    std::vector<int> log;
    Recorder a(log, 1), b(log, 2), c(log, 3);
    NotifierImpl notifier;
    // b goes first and keeps that place when registered again, so the tags come out as 2, 1, 3.
    notifier.Register(b);
    notifier.Register(a);
    notifier.Register(b);  // registered twice: one entry
    notifier.Register(c);
    notifier.NotifyParameterValueChanged(CFG_PARAM_VIDEO_MODE);
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(a.last, CFG_PARAM_VIDEO_MODE);
}

TEST(Notifier, UnregisterRemovesOnlyThatObserver)
{
    std::vector<int> log;
    Recorder a(log, 1), b(log, 2), c(log, 3), stranger(log, 9);
    NotifierImpl notifier;
    notifier.Register(a);
    notifier.Register(b);
    notifier.Register(c);
    notifier.Unregister(a);
    notifier.Unregister(stranger);
    notifier.NotifyParameterValueChanged(CFG_PARAM_NB_PLAYER);
    EXPECT_EQ(log, (std::vector<int>{2, 3}));
}

TEST(Notifier, ACopyHasItsOwnList)
{
    std::vector<int> log;
    Recorder a(log, 1), b(log, 2);
    NotifierImpl original;
    original.Register(a);
    original.Register(b);
    NotifierImpl copy(original);
    copy.NotifyParameterValueChanged(CFG_PARAM_NB_PLAYER);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    // Removed from the copy only: the original must still give 1, 2, and the object assigned from
    // the copy afterwards just 2.
    copy.Unregister(a);
    log.clear();
    original.NotifyParameterValueChanged(CFG_PARAM_NB_PLAYER);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    NotifierImpl assigned;
    assigned = copy;
    log.clear();
    assigned.NotifyParameterValueChanged(CFG_PARAM_NB_PLAYER);
    EXPECT_EQ(log, (std::vector<int>{2}));
}

TEST(Notifier, AnObserverMayNotifyAgainOnTheSameThread)
{
    struct Reentrant : IConfigurationObserver
    {
        NotifierImpl* notifier = nullptr;
        int calls = 0;
        void OnParameterValueChanged(CONFIGPARAM id) override
        {
            // Only the first call notifies again, so the nesting stops at two calls. A
            // non-recursive lock held around the callbacks would hang here.
            if (++calls == 1)
                notifier->NotifyParameterValueChanged(id);
        }
    } observer;
    NotifierImpl notifier;
    observer.notifier = &notifier;
    notifier.Register(observer);
    notifier.NotifyParameterValueChanged(CFG_PARAM_NB_PLAYER);
    EXPECT_EQ(observer.calls, 2);
}

}  // namespace NotifierTestsCases
}  // namespace
