// Velkoran Zu script language: the compiler's text builder. The compiler
// writes a generated line or name for nearly every line it reads; the
// formatter costs more than the rest of such a line's work, so the texts
// are put together here piece by piece. The result is what the formatter
// gives with "%s", "%.Ns" and "%d" pieces: at most 511 characters, cut at
// the end.
#pragma once

#include "zu_str.h"

#include <charconv>
#include <cstring>

class zu_wextext {
  public:
    explicit zu_wextext(char *out) : out_(out) { out_[0] = 0; }
    // At most max characters of text ("%.maxs").
    zu_wextext &add(const char *text, int max = ZU_STRSIZE - 1)
    {
        size_t n = strnlen(text, (size_t)max), room = (size_t)(ZU_STRSIZE - 1 - size_);
        if (n > room) n = room;
        memcpy(out_ + size_, text, n);
        size_ += (int)n;
        out_[size_] = 0;
        return *this;
    }
    zu_wextext &add(char c)
    {
        if (size_ < ZU_STRSIZE - 1) {
            out_[size_++] = c;
            out_[size_] = 0;
        }
        return *this;
    }
    zu_wextext &add(int value)
    {
        char digits[16];
        *std::to_chars(digits, digits + sizeof digits - 1, value).ptr = 0;
        return add(digits);
    }

  private:
    char *out_;
    int size_ = 0;
};

// The lexer keeps its answers about names until a declaration changes;
// the compile driver says so after every directive that may declare.
void zu_wex_compiledeclared(void);

// A line the pass read from its document, kept for the source of the class
// under construction (debug mode); the pass adds the kept lines at its end.
void zu_wex_compilekeepsource(const char *line);

// While on (during a pass), lines popped from the macro-instruction stack
// keep their blocks for the next pushes; turned off, the kept blocks are
// released.
void zu_wex_compilemacropool(int on);
