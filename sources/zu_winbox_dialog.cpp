// Velkoran Zu window toolkit: the standard dialogs, and the queue of known
// answers that every dialog takes from before it opens.
#include "zu_winbox.h"

#include "zu_driver.h"
#include "zu_field.h"
#include "zu_str.h"

#include <cstdio>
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

} // namespace

void zu_winbox_pushanswer(const char *answer) { answers.emplace_back(answer == nullptr ? "" : answer); }
void zu_winbox_clearanswer(void) { answers.clear(); }
int zu_winbox_getnbanswer(void) { return (int)answers.size(); }

int zu_winbox_takeanswer(char *answer, int size)
{
    std::string taken;
    if (!nextanswer(taken)) return 0;
    if (answer != nullptr && size > 0) {
        size_t n = taken.size() < (size_t)size - 1 ? taken.size() : (size_t)size - 1;
        taken.copy(answer, n);
        answer[n] = 0;
    }
    return 1;
}

int zu_winbox_request(const char *, int, int)
{
    if (zu_driver_isconsolemode()) return 0;
    std::string answer;
    return nextanswer(answer) && answer == "0" ? 0 : -1;
}

// Passwords hold at most 64 characters; a cancel leaves the text as it was.
void zu_winbox_passwordmodify(const char *, char *text, int, int)
{
    std::string answer;
    if (text == nullptr || !nextanswer(answer)) return;
    answer.resize(answer.size() < 64 ? answer.size() : 64);
    zu_str_copy(text, answer.c_str());
}

void zu_winbox_modify(const char *, int32_t *value, int min, int max, int, int)
{
    std::string answer;
    if (value == nullptr || !nextanswer(answer) || answer.empty()) return;
    char *end = nullptr;
    long v = strtol(answer.c_str(), &end, 10);
    if (*end != 0) return;
    if (v > max) v = max;
    if (v < min) v = min;
    *value = (int32_t)v;
}

void zu_winbox_selectcolor(int32_t *alpha, int32_t *red, int32_t *green, int32_t *blue)
{
    std::string answer;
    if (alpha == nullptr || red == nullptr || green == nullptr || blue == nullptr || !nextanswer(answer)) return;
    int v[4];
    if (sscanf(answer.c_str(), "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]) != 4) return;
    int32_t *out[4] = {alpha, red, green, blue};
    for (int i = 0; i < 4; i++)
        *out[i] = v[i] < 0 ? 0 : v[i] > 255 ? 255 : v[i];
}
