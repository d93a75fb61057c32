// Generated Wex sources shared by the compiler's byte pins and the compile
// benchmarks: general code of many small functions, and the units of a
// generated project.
#pragma once

#include <string>
#include <vector>

// About n lines of functions of 17 lines each: two parameters, three
// locals, arithmetic, an if/else, a for loop and a call of the function
// before. The program itself only ends.
inline std::string zu_testwexgeneral(int n)
{
    std::string s = "class general\nend 0\n";
    for (int k = 0; k * 17 + 19 <= n; k++) {
        std::string f = "f" + std::to_string(k);
        s += "declarefunction int," + f + ",int,a,int,b\n";
        s += "function " + f + ",a,b\n";
        s += "dim t,int\ndim u,int\ndim i,int\n";
        s += "t = a * " + std::to_string(k % 13 + 2) + " + b\n";
        s += "u = t - " + std::to_string(k % 7) + "\n";
        s += "if t, >, u\n";
        s += "t = t - u\n";
        s += "else\n";
        s += "u = u + 1\n";
        s += "endif\n";
        s += "for i, 0, ==, " + std::to_string(k % 5 + 2) + ", 1\n";
        s += "t = t + i\n";
        s += "next\n";
        s += k > 0 ? "t = f" + std::to_string(k - 1) + "(t, u)\n" : "t = t + u\n";
        s += "return t\n";
        s += "endfunction\n";
    }
    return s;
}

// The same functions in Lua, for the compile benchmarks' peer.
inline std::string zu_testluageneral(int n)
{
    std::string s;
    for (int k = 0; k * 17 + 19 <= n; k++) {
        std::string f = "f" + std::to_string(k);
        s += "function " + f + "(a, b)\n";
        s += "local t = a * " + std::to_string(k % 13 + 2) + " + b\n";
        s += "local u = t - " + std::to_string(k % 7) + "\n";
        s += "if t > u then\n";
        s += "t = t - u\n";
        s += "else\n";
        s += "u = u + 1\n";
        s += "end\n";
        s += "for i = 0, " + std::to_string(k % 5 + 1) + " do\n";
        s += "t = t + i\n";
        s += "end\n";
        s += k > 0 ? "t = f" + std::to_string(k - 1) + "(t, u)\n" : "t = t + u\n";
        s += "return t\n";
        s += "end\n";
    }
    return s;
}

// The name and lines of unit u of a generated project of units of the
// given length: one class with counters that change by turns and a test
// every fourth line, every tenth unit including a shared header unit.
inline std::string zu_testwexunitname(int u) { return "basic/unit" + std::to_string(u) + ".wex"; }

inline std::vector<std::string> zu_testwexunit(int u, int length)
{
    std::vector<std::string> t;
    if (u % 10 == 0) t.push_back("include \"basic/shared.wxh\"");
    t.push_back("class unit" + std::to_string(u));
    for (int v = 0; v < 8; v++)
        t.push_back("dim v" + std::to_string(v) + ",int");
    while ((int)t.size() + 4 <= length) {
        int i = (int)t.size();
        std::string v = "v" + std::to_string(i / 4 % 8);
        t.push_back(v + " = " + v + " + " + std::to_string((i + u) % 97));
        t.push_back("if " + v + ", >, 1000");
        t.push_back(v + " = " + v + " - 999");
        t.push_back("endif");
    }
    while ((int)t.size() < length)
        t.push_back("rem end of unit");
    return t;
}

// Small sources whose compilation prints errors or warnings: unused and
// shadowed locals, names that defines and locals share, locals of one
// function met again in the next, and lines that stop the compilation.
struct zu_testwexfaulty {
    const char *name;
    std::vector<std::string> source;
};

inline std::vector<zu_testwexfaulty> zu_testwexfaultysources()
{
    return {
        {"unused local", {"class a", "declarefunction int,f,int,x", "function f,x", "dim t,int", "return x", "endfunction"}},
        {"unused parameter", {"class b", "declarefunction int,f,int,x,int,y", "function f,x,y", "return x", "endfunction"}},
        {"use in one function only",
         {"class c", "declarefunction int,f,int,x", "declarefunction int,g,int,x", "function f,x", "dim t,int",
          "t = x + 1", "t = t * 2", "return t", "endfunction", "function g,x", "dim t,int", "dim u,int", "u = x",
          "return u", "endfunction", "function f2", "endfunction"}},
        {"local named like a define",
         {"class d", "define t,5", "define w,t", "declarefunction int,f,int,x", "function f,x", "dim t,int",
          "dim v,int", "v = w + x", "return v", "endfunction", "dim r,int", "r = w", "end r"}},
        {"local used only in a call",
         {"class e", "declarefunction int,f,int,x", "declarefunction int,g,int,x", "function f,x", "return x",
          "endfunction", "function g,x", "dim t,int", "dim s,int", "x = f(t)", "return x", "endfunction"}},
        {"string and float locals",
         {"class f", "declarefunction nothing,f,float,x", "function f,x", "dim s,string", "dim q,float",
          "dim z,float", "q = x * 2.5", "endfunction"}},
        {"undeclared operand",
         {"class g", "declarefunction int,f,int,x", "function f,x", "dim t,int", "t = y + 1", "return t",
          "endfunction"}},
        {"missing label", {"class h", "dim i,int", "goto nowhere", "end i"}},
        {"missing label in a test",
         {"class p", "dim i,int", "label here", "ifequ i,1,here", "gosub here", "ifequ i,2,nowhere", "end i"}},
        {"function not declared", {"class i", "function nothing", "endfunction"}},
        {"unclosed function", {"class j", "declarefunction int,f,int,x", "function f,x", "dim t,int", "t = x"}},
        {"bad for", {"class k", "dim i,int", "for(i, 0, <)", "next", "end i"}},
        {"local twice",
         {"class l", "declarefunction int,f,int,x", "function f,x", "dim t,int", "dim t,int", "t = x",
          "return t", "endfunction"}},
        {"classname and locals",
         {"class m", "declarefunction int,f,int,x", "function f,x", "dim classname,int", "dim t,int",
          "t = classname + x", "return t", "endfunction"}},
        {"bad expression", {"class n", "dim x,int", "dim y,int", "x = y - -3", "end x"}},
        {"label in two functions",
         {"class o", "declarefunction int,f,int,x", "declarefunction int,g,int,x", "function f,x", "label again",
          "x = x + 1", "return x", "endfunction", "function g,x", "label again", "return x", "endfunction"}},
    };
}
