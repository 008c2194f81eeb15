/*
 * Raises real signals in the test process and checks that QuitSignals passes them on to its
 * callback later, from the message loop, and restores the earlier handler when it is destroyed.
 */
#include "platform/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <csignal>

namespace
{
void letTheMessageLoopRun() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

void (*currentHandler (int signalNumber))(int)
{
    // With a null new action, sigaction only reports the present handler and changes nothing.
    struct sigaction now {};
    sigaction (signalNumber, nullptr, &now);
    return now.sa_handler;
}
} // namespace

TEST (QuitSignals, InterruptTerminateAndHangUpAskForAQuitOnTheMessageThreadAndAreGivenBackAfterwards)
{
    for (int signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (strsignal (signalNumber));
        const auto before = currentHandler (signalNumber);
        int quits = 0;
        bool onMessageThread = false;
        {
            tavo::QuitSignals signals ([&]
            {
                ++quits;
                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            });
            ASSERT_EQ (::raise (signalNumber), 0); // the process lives on: the signal is handled
            EXPECT_EQ (quits, 0) << "nothing runs inside the signal handler";
            letTheMessageLoopRun();
            EXPECT_EQ (quits, 1);
            EXPECT_TRUE (onMessageThread);

            ::raise (signalNumber);
            ::raise (signalNumber);
            letTheMessageLoopRun();
            // Two signals raised close together may be merged into one call, so only one further
            // call is required, not two.
            EXPECT_GE (quits, 2);
        }
        EXPECT_EQ (currentHandler (signalNumber), before);
    }
}
