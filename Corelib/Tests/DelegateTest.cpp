/*
 * Checks how Delegate stores, runs and compares its callables, and the default messages and base
 * classes of several exceptions. The callables report through the shared journal pointer, a
 * Counter or a Stateful, so a test can see what ran, in which order and on which copy. Equality is
 * checked for the delegate type, the order of entries and the bound object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/System/Delegate.hpp"
#include "Core/System/IO/DirectoryNotFoundException.hpp"
#include "Core/System/IO/FileNotFoundException.hpp"
#include "Core/System/IO/IOException.hpp"
#include "Core/System/ObjectClosedException.hpp"
#include "Core/System/ObjectDisposedException.hpp"
#include "Core/System/Security/SecurityException.hpp"
#include "Core/System/String.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DelegateTestCases {

using namespace Jvx::System;

namespace {

// First, Second and Named write through this pointer without a check, so a test must point it at a
// live vector before it calls them.
std::vector<std::string>* journal = nullptr;

void First() { journal->push_back("first"); }
void Second() { journal->push_back("second"); }
void Named(Object const& o) { journal->push_back(o.ToString().c_str()); }

struct Counter {
    int calls = 0;
    void Bump() { ++calls; }
};

// A callable whose call changes its own copy only.
struct Stateful {
    // Copies share this pointer, so a call made on a copy can still report its count to the test.
    int* seen;
    int n;
    void operator()()
    {
        ++n;
        *seen = n;
    }
};

} // namespace

TEST(DelegateTest, RunsEntriesInOrderOnCopies)
{
    std::vector<std::string> calls;
    journal = &calls;
    Delegate<void> d;
    EXPECT_TRUE(d.IsEmpty());
    // Calling an empty delegate does nothing, whereas an empty Fp throws when called.
    d(); // nothing to call
    d += Jvx::Fp<void>::Function(&First);
    d += Jvx::Fp<void>::Function(&Second);
    d();
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), calls);

    int seen = 0;
    // Each call works on a fresh copy of the entry: 10 becomes 11 both times. Running the stored
    // entry itself would give 12 on the second call.
    Delegate<void> s{Jvx::Fp<void>::Callable(Stateful{&seen, 10})};
    s();
    EXPECT_EQ(11, seen);
    s(); // the stored entry kept 10
    EXPECT_EQ(11, seen);

    Counter counter;
    // A member callable works on the bound object itself, so both calls add up in counter, which
    // has to live as long as m is used.
    Delegate<void> m{Jvx::Fp<void>::Member(counter, &Counter::Bump)};
    m.Invoke();
    m.Invoke();
    EXPECT_EQ(2, counter.calls);

    calls.clear();
    Delegate<void, Object const&> withObject{Jvx::Fp<void, Object const&>::Function(&Named)};
    withObject(String("text"));
    EXPECT_EQ((std::vector<std::string>{"text"}), calls);
    // The vector is local to this test, so the pointer must not outlast it.
    journal = nullptr;
}

TEST(DelegateTest, EqualityByTypeAndBytes)
{
    Delegate<void> a;
    Delegate<void> b;
    Delegate<void, Object const&> other;
    EXPECT_TRUE(a.Equals(b)); // two empty delegates of one type
    EXPECT_FALSE(a.Equals(other));
    EXPECT_FALSE(a.Equals(String("x")));

    a += Jvx::Fp<void>::Function(&First);
    a += Jvx::Fp<void>::Function(&Second);
    b += Jvx::Fp<void>::Function(&Second);
    b += Jvx::Fp<void>::Function(&First);
    EXPECT_FALSE(a.Equals(b)); // other order
    Delegate<void> c(a);
    EXPECT_TRUE(a.Equals(c));
    // Remove looks for an equal entry, here from a newly built Fp. It takes out the single First,
    // so the second attempt finds none and Second remains.
    EXPECT_TRUE(c.Remove(Jvx::Fp<void>::Function(&First)));
    EXPECT_FALSE(c.Remove(Jvx::Fp<void>::Function(&First)));
    EXPECT_EQ(1, c.Count());
    EXPECT_FALSE(a.Equals(c));

    Counter one;
    Counter two;
    EXPECT_TRUE(Jvx::Fp<void>::Member(one, &Counter::Bump) == Jvx::Fp<void>::Member(one, &Counter::Bump));
    // Same method but another object, hence unequal.
    EXPECT_FALSE(Jvx::Fp<void>::Member(one, &Counter::Bump) == Jvx::Fp<void>::Member(two, &Counter::Bump));
    // A plain function has no second block.
    EXPECT_EQ(0, Jvx::Fp<void>::Function(&First).SecondSize());
    Jvx::Fp<void> empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_THROW(empty(), std::exception);
}

TEST(IOExceptionTest, MessagesAndBases)
{
    struct Case {
        // A reference keeps the exception's real type, so Message runs on the derived object. The
        // exceptions are named locals because the rows do not own them.
        Exception const& e;
        char const* message;
    };
    String f("f");
    IO::IOException io(f, 1);
    IO::FileNotFoundException file(f, 1);
    IO::DirectoryNotFoundException dir(f, 1);
    ObjectClosedException closed(f, 1);
    ObjectDisposedException disposed(f, 1);
    Security::SecurityException security(f, 1);
    Case const cases[] = {
        {io, "I/O error occured."},
        {file, "Unable to find the specified file."},
        {dir, "Attempted to access a path that is not on the disk."},
        {closed, "Cannot access a closed object."},
        {disposed, "Cannot access a disposed object."},
        {security, "Security error detected."},
    };
    for (Case const& c : cases) {
        EXPECT_STREQ(c.message, c.e.Message().c_str());
    }
    // EXPECT_THROW also accepts derived types, so these lines prove the inheritance: a handler for
    // the base catches the more specific exception.
    EXPECT_THROW(throw IO::FileNotFoundException(f, 1), IO::IOException);
    EXPECT_THROW(throw IO::DirectoryNotFoundException(f, 1), SystemException);
    EXPECT_THROW(throw ObjectDisposedException(f, 1), InvalidOperationException);
    EXPECT_THROW(throw ObjectClosedException(f, 1), InvalidOperationException);
}

}  // namespace DelegateTestCases
}  // namespace
