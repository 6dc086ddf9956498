#pragma once
// The error record of one write: libjpeg's standard error manager followed by the jump
// context through which the fatal-error routine returns into that write.

#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <type_traits>

#include <jpeglib.h>

namespace jpegwriter {

struct ErrorManager {
    using Handler = void (*)(j_common_ptr);

    // Standard routines, with error_exit and output_message replaced.
    ErrorManager(Handler fatalErrorExit, Handler outputMessage)
    {
        jpeg_std_error(&library);
        library.error_exit = fatalErrorExit;
        library.output_message = outputMessage;
    }

    // The record behind the error manager the library hands to a routine.
    static ErrorManager& Of(j_common_ptr object) { return *reinterpret_cast<ErrorManager*>(object->err); }

    jpeg_error_mgr library;  // must stay first: Of() converts the library's pointer back
    std::jmp_buf jump;       // set by the write that owns this record
};

static_assert(std::is_standard_layout_v<ErrorManager> && offsetof(ErrorManager, library) == 0,
              "the library's error-manager pointer must be convertible to the record");
static_assert(std::is_trivially_destructible_v<ErrorManager>,
              "a record the jump passes over must need no destructor");

}  // namespace jpegwriter
