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
    zu_wex_recordas<std::remove_pointer_t<decltype(F)>>();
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

// An argument as the generic wrappers read it, except that an int * (or
// int32_t *), a float *, a uint32_t * and a void ** are out-parameters: the
// script's value is read, handed over by address and written back after
// the call.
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

template <> struct zu_twexrefarg<float *> {
    float value = 0.0f;
    int index = 0;
    void read(int i)
    {
        index = i;
        zu_wex_getargumentfloat(i, &value);
    }
    float *get() { return &value; }
    void writeback() { zu_wex_setargumentfloat(index, value); }
};

template <> struct zu_twexrefarg<uint32_t *> {
    int32_t value = 0;
    int index = 0;
    void read(int i)
    {
        index = i;
        zu_wex_getargumentlong(i, &value);
    }
    uint32_t *get() { return reinterpret_cast<uint32_t *>(&value); }
    void writeback() { zu_wex_setargumentlong(index, value); }
};

template <> struct zu_twexrefarg<void **> {
    void *value = nullptr;
    int index = 0;
    void read(int i)
    {
        index = i;
        zu_wex_getargumentvoid(i, &value);
    }
    void **get() { return &value; }
    void writeback() { zu_wex_setargumentvoid(index, value); }
};

// How a wrapper answers when its handles are there: the operation's
// result, or 0 whatever the operation returns.
enum zu_twexanswer { zu_wexanswer_result, zu_wexanswer_zero };

// What a checked binding checks and answers, e.g.
// zu_twexcheck{.handles = 0b101, .fail = -1} (designators in this order).
struct zu_twexcheck {
    // Bit i set: argument i is a handle; null is reported and gives fail.
    uint32_t handles = 1;
    // The answer when a handle is null (0.0 for a float result).
    int32_t fail = 0;
    zu_twexanswer answer = zu_wexanswer_result;
    // The result kind registered: -1 for the one F's result implies (float:
    // ZU_WEX_FLOAT, a pointer: the void kind, others ZU_WEX_INT), or
    // ZU_WEX_INT, ZU_WEX_FLOAT, ZU_WEX_LONG.
    int kind = -1;
    // true: every null handle is reported, not only the first.
    bool each = false;
};

template <typename F> struct zu_twexcall;
template <typename R, typename... A> struct zu_twexcall<R (*)(A...)> {
    using result = R;
    using store = std::tuple<zu_twexrefarg<std::remove_cv_t<A>>...>;
    using arguments = std::tuple<A...>;
    static constexpr size_t count = sizeof...(A);
};

template <typename F> using zu_twexcallresult = typename zu_twexcall<F>::result;

// F's result as a 32-bit word (a float is truncated toward zero, as the
// engine call does for $d0).
template <typename R> int32_t zu_wex_resultword(R r)
{
    if constexpr (std::is_pointer_v<R>)
        return (int32_t)zu_addr32(r);
    else if constexpr (std::is_floating_point_v<R>)
        return zu_ftoi((float)r);
    else
        return (int32_t)r;
}

template <typename T> bool zu_wex_isnullarg(T &arg)
{
    if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(arg.get())>>)
        return arg.get() == nullptr;
    else
        return false;
}

// Runs F with the script's arguments, out-parameters written back; false
// without calling it, after reporting the wrapper's file and line, when a
// handle named by the check is null.
template <auto F, zu_twexcheck check, const char *file, int line, size_t... I>
bool zu_wex_runchecked(zu_twexcallresult<decltype(F)> *result, std::index_sequence<I...>)
{
    using C = zu_twexcall<decltype(F)>;
    static_assert((check.handles >> C::count) == 0, "the check names an argument the operation does not have");
    static_assert(
        ((((check.handles >> I) & 1u) == 0 || std::is_pointer_v<std::tuple_element_t<I, typename C::arguments>>)&&...),
        "the check names an argument that is no handle");
    typename C::store a;
    (std::get<I>(a).read((int)I), ...);
    if constexpr (check.each) {
        int missing = ((((check.handles >> I) & 1u) != 0 && zu_wex_isnullarg(std::get<I>(a)) ? 1 : 0) + ... + 0);
        for (int i = 0; i < missing; i++)
            zu_wextools_error(file, line);
        if (missing > 0) return false;
    } else if (((((check.handles >> I) & 1u) != 0 && zu_wex_isnullarg(std::get<I>(a))) || ...)) {
        zu_wextools_error(file, line);
        return false;
    }
    if constexpr (std::is_void_v<zu_twexcallresult<decltype(F)>>)
        F(std::get<I>(a).get()...);
    else
        *result = F(std::get<I>(a).get()...);
    (std::get<I>(a).writeback(), ...);
    return true;
}

template <auto F, zu_twexcheck check, const char *file, int line> int32_t zu_wex_wrapcheckedword(void)
{
    using C = zu_twexcall<decltype(F)>;
    using R = typename C::result;
    if constexpr (std::is_void_v<R>) {
        if (!zu_wex_runchecked<F, check, file, line>(nullptr, std::make_index_sequence<C::count>{})) return check.fail;
        return 0;
    } else {
        R r{};
        if (!zu_wex_runchecked<F, check, file, line>(&r, std::make_index_sequence<C::count>{})) return check.fail;
        return check.answer == zu_wexanswer_zero ? 0 : zu_wex_resultword(r);
    }
}

template <auto F, zu_twexcheck check, const char *file, int line> float zu_wex_wrapcheckedfloat(void)
{
    using C = zu_twexcall<decltype(F)>;
    using R = typename C::result;
    if constexpr (std::is_void_v<R>) {
        if (!zu_wex_runchecked<F, check, file, line>(nullptr, std::make_index_sequence<C::count>{}))
            return (float)check.fail;
        return 0.0f;
    } else {
        R r{};
        if (!zu_wex_runchecked<F, check, file, line>(&r, std::make_index_sequence<C::count>{}))
            return (float)check.fail;
        if constexpr (std::is_pointer_v<R>)
            return check.answer == zu_wexanswer_zero ? 0.0f : (float)zu_addr32(r);
        else
            return check.answer == zu_wexanswer_zero ? 0.0f : (float)r;
    }
}

// Registers the checked wrapper of F (an operation, or a typed wrapper
// whose parameters are the script's arguments) under name, with the kind
// the check gives and F's signature for the standard header.
template <auto F, zu_twexcheck check, const char *file, int line>
int zu_wex_registercheckedwith(zu_twex *wexclass, const char *name)
{
    using R = zu_twexcallresult<decltype(F)>;
    constexpr int kind = check.kind != -1              ? check.kind
                         : std::is_floating_point_v<R> ? ZU_WEX_FLOAT
                         : std::is_pointer_v<R>        ? ZU_WEX_LONG
                                                       : ZU_WEX_INT;
    zu_wex_recordas<std::remove_pointer_t<decltype(F)>>();
    if constexpr (kind == ZU_WEX_FLOAT)
        return zu_wex_registerfloatfunction(wexclass, name, zu_wex_wrapcheckedfloat<F, check, file, line>);
    else if constexpr (kind == ZU_WEX_LONG && std::is_pointer_v<R>)
        return zu_wex_registervoidfunction(wexclass, name, zu_wex_wrapcheckedword<F, check, file, line>);
    else if constexpr (kind == ZU_WEX_LONG)
        return zu_wex_registerlongfunction(wexclass, name, zu_wex_wrapcheckedword<F, check, file, line>);
    else
        return zu_wex_registerintfunction(wexclass, name, zu_wex_wrapcheckedword<F, check, file, line>);
}

// The one checked binding: binds function (an operation or a typed
// wrapper) under name; `file` is a char array of the binding module that
// reports give with the line of this binding; the rest initialise the
// check, e.g.
//   ZU_WEX_BINDCHECKEDAS(c, "zu_sound_mixsound", zu_sound_mixsound, soundfile, .handles = 0b11);
//   ZU_WEX_BINDCHECKEDAS(c, "zu_bitmap_getsizex", zu_bitmap_getsizex, bitmapfile, .fail = -1);
// Handles are read as ZU_WEX_BIND reads pointers; int *, float *,
// uint32_t * and void ** parameters are out-parameters.
#define ZU_WEX_BINDCHECKEDAS(wexclass, name, function, file, ...)                                                      \
    zu_wex_registercheckedwith<function, zu_twexcheck{__VA_ARGS__}, (file), __LINE__>((wexclass), (name))

// The handle arguments among the first n of F: its pointer parameters.
template <typename R, typename... A> constexpr uint32_t zu_wex_handlemask(R (*)(A...), int n)
{
    uint32_t mask = 0, bit = 1;
    ((mask |= (std::is_pointer_v<A> && bit < (1u << n)) ? bit : 0u, bit <<= 1), ...);
    return mask;
}

// The same check over the handles among the first `checked` arguments,
// each null one reported.
template <auto F, int32_t fail, int checked, zu_twexanswer answer, const char *file>
int zu_wex_registercheckedargs(zu_twex *wexclass, const char *name)
{
    constexpr zu_twexcheck check{zu_wex_handlemask(F, checked), fail, answer, -1, true};
    return zu_wex_registercheckedwith<F, check, file, __LINE__>(wexclass, name);
}
