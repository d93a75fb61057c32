// Velkoran Zu window toolkit: the standard dialogs. Until their windows are
// drawn they answer from a queue of answers (filled by tests and by callers
// that know the answer), and cancel when it is empty.
#include "zu_winbox.h"

#include "zu_driver.h"
#include "zu_field.h"
#include "zu_str.h"

#include <cstdlib>
#include <deque>
#include <string>

namespace {

std::deque<std::string> answers;

// The oldest queued answer; false when none is left.
bool nextanswer(std::string &answer)
{
    if (answers.empty()) return false;
    answer = answers.front();
    answers.pop_front();
    return true;
}

// An index answer inside 0 to count - 1, else -1.
int indexanswer(int count)
{
    std::string answer;
    if (!nextanswer(answer) || answer.empty()) return -1;
    char *end = nullptr;
    long v = strtol(answer.c_str(), &end, 10);
    return *end == 0 && v >= 0 && v < count ? (int)v : -1;
}

int selection()
{
    int chosen = indexanswer(ptr_twinbox.nbselect);
    ptr_twinbox.nbselect = 0;
    return chosen;
}

} // namespace

void zu_winbox_pushanswer(const char *answer) { answers.emplace_back(answer == nullptr ? "" : answer); }
void zu_winbox_clearanswer(void) { answers.clear(); }
int zu_winbox_getnbanswer(void) { return (int)answers.size(); }

int zu_winbox_request(const char *, int, int)
{
    if (zu_driver_isconsolemode()) return 0;
    std::string answer;
    return nextanswer(answer) && answer == "0" ? 0 : -1;
}

void zu_winbox_addselect(int, const char *, int) { ptr_twinbox.nbselect++; }

int zu_winbox_select(const char *, int *, char *, int, int, int) { return selection(); }
int zu_winbox_listselect(int *, char *, int, int, int) { return selection(); }

void zu_winbox_fileselect(const char *, const char *, char *path, int, int)
{
    if (path == nullptr) return;
    std::string answer;
    zu_str_copy(path, nextanswer(answer) ? answer.c_str() : "");
}

// Passwords hold at most 64 characters; a cancel leaves the text as it was.
void zu_winbox_passwordmodify(const char *, char *text, int, int)
{
    std::string answer;
    if (text == nullptr || !nextanswer(answer)) return;
    answer.resize(answer.size() < 64 ? answer.size() : 64);
    zu_str_copy(text, answer.c_str());
}

zu_tfield *zu_winbox_field(zu_tfield *field, const char *, void *, int, int)
{
    return field != nullptr ? field : zu_field_new();
}

int zu_winbox_texteditor(const char *, zu_twbtexteditor **, int, int, int, int, int) { return 0; }
