#pragma once

#include <gtest/gtest.h>

#include <typeinfo>

#include "Core/System/Exception.hpp"

// The statement throws an exception of exactly this class (not a class
// derived from it): ArgumentOutOfRangeException is an ArgumentException, so
// EXPECT_THROW alone cannot tell the two apart.
#define EXPECT_THROWS_EXACTLY(statement, ExceptionClass)                                                 \
    do {                                                                                                \
        bool thrown_ = false;                                                                           \
        try {                                                                                           \
            statement;                                                                                  \
        } catch (::Jvx::System::Exception const& e_) {                                                  \
            thrown_ = true;                                                                             \
            EXPECT_EQ(typeid(ExceptionClass), typeid(e_))                                               \
                << #statement << " threw " << typeid(e_).name() << ", expected " << #ExceptionClass;    \
        }                                                                                               \
        EXPECT_TRUE(thrown_) << #statement << " threw nothing, expected " << #ExceptionClass;           \
    } while (false)

