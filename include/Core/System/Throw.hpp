#pragma once

// The library's throw form: an exception of the tree built from the source
// file and line of the throw statement, thrown by value.
#define JVX_THROW(ExceptionClass) \
    throw ExceptionClass(::Jvx::System::String(__FILE__), __LINE__)
