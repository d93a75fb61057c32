// Velkoran Zu scripts: bindings of operations on a handle, which report a
// null handle as a script error instead of calling the operation.
#pragma once

#include "zu_wex.h"

// Script errors are reported through the script tools.
void zu_wextools_error(const char *file, int line);

// The wrapper of F whose first argument is a handle (a picture, a sound, a
// document, a stream...): a null handle is a script error reported with
// the binding module's file and line, and gives fail.
template <auto F, int32_t fail, const char *file, int line> int32_t zu_wex_wrapchecked(void)
{
    void *handle = nullptr;
    zu_wex_getargumentvoid(0, &handle);
    if (handle == nullptr) {
        zu_wextools_error(file, line);
        return fail;
    }
    return zu_wex_wrap<F>();
}

template <auto F, int32_t fail, const char *file, int line>
int zu_wex_registerchecked(zu_twex *wexclass, const char *name)
{
    using R = typename zu_twexresult<decltype(F)>::type;
    if constexpr (std::is_pointer_v<R>)
        return zu_wex_registervoidfunction(wexclass, name, zu_wex_wrapchecked<F, fail, file, line>);
    else
        return zu_wex_registerintfunction(wexclass, name, zu_wex_wrapchecked<F, fail, file, line>);
}

// Binds an operation on a handle under its own name; `file` names the
// binding module in reports (a char array defined in that module).
#define ZU_WEX_BINDCHECKED(wexclass, operation, fail, file)                                                            \
    zu_wex_registerchecked<operation, (fail), (file), __LINE__>((wexclass), #operation)

// Wrappers that check several handles and write out-parameters back.

// An argument as the generic wrappers read it, except that an int * is an
// out-parameter: the script's int is read, handed over by address and
// written back after the call.
template <typename T> struct zu_twexrefarg : zu_twexarg<T> {
    void writeback() {}
};

template <> struct zu_twexrefarg<int *> {
    int32_t value = 0;
    int index = 0;
    void read(int i)
    {
        index = i;
        zu_wex_getargumentint(i, &value);
    }
    int *get() { return &value; }
    void writeback() { zu_wex_setargumentint(index, value); }
};

// How a wrapper answers when its handles are there: the operation's
// result, or 0 whatever the operation returns.
enum zu_twexanswer { zu_wexanswer_result, zu_wexanswer_zero };

template <auto F, int32_t fail, int checked, zu_twexanswer answer, const char *file, typename R, typename... A,
          size_t... I>
int32_t zu_wex_callchecked(R (*)(A...), std::index_sequence<I...>)
{
    std::tuple<zu_twexrefarg<std::remove_cv_t<A>>...> store;
    (std::get<I>(store).read((int)I), ...);
    if constexpr (checked > 0) {
        // Each null handle among the first `checked` arguments is reported.
        bool missing = false;
        auto check = [&](auto &a, size_t i) {
            if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(a.get())>>) {
                if ((int)i < checked && a.get() == nullptr) {
                    zu_wextools_error(file, __LINE__);
                    missing = true;
                }
            }
        };
        (check(std::get<I>(store), I), ...);
        if (missing) return fail;
    }
    int32_t result = 0;
    if constexpr (std::is_void_v<R>) {
        F(std::get<I>(store).get()...);
    } else if constexpr (std::is_pointer_v<R>) {
        result = (int32_t)zu_addr32(F(std::get<I>(store).get()...));
    } else {
        result = (int32_t)F(std::get<I>(store).get()...);
    }
    (std::get<I>(store).writeback(), ...);
    return answer == zu_wexanswer_zero ? 0 : result;
}

template <typename F> struct zu_twexarity;
template <typename R, typename... A> struct zu_twexarity<R (*)(A...)> {
    static constexpr size_t value = sizeof...(A);
};

template <auto F, int32_t fail, int checked, zu_twexanswer answer, const char *file>
int32_t zu_wex_wrapcheckedargs(void)
{
    return zu_wex_callchecked<F, fail, checked, answer, file>(
        F, std::make_index_sequence<zu_twexarity<decltype(F)>::value>{});
}

// Registers F with the kind its result implies: a null among its first
// `checked` handle arguments is reported and gives fail.
template <auto F, int32_t fail, int checked, zu_twexanswer answer, const char *file>
int zu_wex_registercheckedargs(zu_twex *wexclass, const char *name)
{
    using R = typename zu_twexresult<decltype(F)>::type;
    if constexpr (std::is_pointer_v<R>)
        return zu_wex_registervoidfunction(wexclass, name, zu_wex_wrapcheckedargs<F, fail, checked, answer, file>);
    else
        return zu_wex_registerintfunction(wexclass, name, zu_wex_wrapcheckedargs<F, fail, checked, answer, file>);
}
