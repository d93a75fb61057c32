// Script classes built by hand for tests of the machine: one instruction
// line at a time, operands written as the compiler would resolve them.
#pragma once

#include "zu_test.h"

#include "zu_wex.h"

#include <cstdio>
#include <string>

struct ZuWexAsm {
    zu_twex *c;
    explicit ZuWexAsm(const char *name) : c(zu_wex_new(name)) {}

    ZuWexAsm &op(int opcode)
    {
        zu_wex_addinstruction(c, opcode, c->nbinstruction + 1);
        return *this;
    }
    ZuWexAsm &label(const char *name)
    {
        zu_wex_addlabel(c, name);
        return *this;
    }
    ZuWexAsm &num(int v)
    {
        std::string t = std::to_string(v);
        zu_wex_addoperand(c, t.c_str(), ZU_WEX_IMMINT, v, (float)v, (uint32_t)v);
        return *this;
    }
    ZuWexAsm &real(float v)
    {
        char t[32];
        snprintf(t, sizeof t, "%.3f", v);
        zu_wex_addoperand(c, t, ZU_WEX_IMMFLOAT, zu_ftoi(v), v, (uint32_t)zu_ftoi(v));
        return *this;
    }
    // An immediate with all three forms given.
    ZuWexAsm &imm(const char *text, int code, int32_t i, float f, uint32_t p)
    {
        zu_wex_addoperand(c, text, code, i, f, p);
        return *this;
    }
    // A register, "$d1" and the like: linked by its name.
    ZuWexAsm &reg(const char *name)
    {
        zu_wex_addoperand(c, name, ZU_WEX_IMMINT, 0, 0.0f, 0);
        return *this;
    }
    // The class's label name, its address looked up when linked.
    ZuWexAsm &to(const char *name, int address)
    {
        zu_wex_addoperand(c, name, ZU_WEX_IMMLABEL, address, (float)address, 0);
        return *this;
    }
    ZuWexAsm &text(const char *literal)
    {
        std::string t = std::string("string::") + literal;
        zu_wex_addoperand(c, t.c_str(), ZU_WEX_IMMSTRING, 0, 0.0f, 0);
        return *this;
    }
    ZuWexAsm &call(const char *operation)
    {
        op(ZU_WEX_OPCALLCFUNCTION);
        zu_wex_addoperand(c, operation, ZU_WEX_IMMCALL, -1, -1.0f, 0);
        return *this;
    }
    // The last operand as a memory access of the kind at the offset.
    ZuWexAsm &at(int access, int offset)
    {
        twexinstruction &ins = c->instruction[c->nbinstruction - 1];
        ins.operand[ins.nboperand - 1].access = access;
        ins.operand[ins.nboperand - 1].offset = offset;
        return *this;
    }
    // Resolves every operand by its text.
    zu_twex *link()
    {
        zu_wex_compilesetreference(c);
        return c;
    }
};

inline bool zu_test_printed(const std::string &text, int n = 40)
{
    for (const std::string &line : zu_test_consollines(n))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

inline uint32_t zu_test_register(int index) { return ptr_twexcontainer.variable[index].value; }

inline float zu_test_fregister(int index)
{
    float f;
    uint32_t w = ptr_twexcontainer.variable[index].value;
    memcpy(&f, &w, 4);
    return f;
}
