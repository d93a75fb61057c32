// Makes the standard script header the programs carry:
//   makewexheader [--untyped=warn] <output.cpp> [engine headers folder]
// Runs every module's installer in recording mode: each registration gives
// its name, its result kind and the signature it binds (the C++ types of
// the bound operation or typed wrapper), from which its declaration is
// made. A registration without a signature is an error that names it; with
// --untyped=warn it is only listed, and declared from the engine operation
// of its name as the engine headers give it. Parameter names come from the
// engine headers where a prototype of that name has as many parameters,
// else they are a1, a2... The declarations, a typedef per handle type, a
// classtype per module and the defines scripts need are compiled by the
// engine's compiler into a precompiled header, packed with method 2 and
// written as the array zu_wextools_ghz.
#include "zu_tool.h"

#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_packfile.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_winbox.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct tregistration {
    std::string name;
    int kind;
    std::string signature; // empty for a hand-written wrapper
};

std::vector<tregistration> registrations;

void record(const char *name, int kind, const char *signature)
{
    for (const tregistration &r : registrations)
        if (r.name == name) return;
    registrations.push_back({name, kind, signature != nullptr ? signature : ""});
}

// A C++ prototype: result type, parameter types and names.
struct tprototype {
    std::string result;
    std::vector<std::string> types, names;
};

std::string trim(std::string s)
{
    size_t a = s.find_first_not_of(" \t\n");
    size_t b = s.find_last_not_of(" \t\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool isname(char c) { return isalnum((unsigned char)c) || c == '_'; }

// "char const *", "const char*" and "struct x *" all become "char*", "x*".
std::string normal(const std::string &t)
{
    std::vector<std::string> words;
    int stars = 0;
    for (size_t i = 0; i < t.size();) {
        if (isname(t[i])) {
            size_t j = i;
            while (j < t.size() && isname(t[j]))
                j++;
            std::string w = t.substr(i, j - i);
            if (w != "const" && w != "struct" && w != "volatile" && w != "extern" && w != "inline" && w != "static")
                words.push_back(w);
            i = j;
        } else {
            if (t[i] == '*') stars++;
            i++;
        }
    }
    std::string out;
    for (const std::string &w : words)
        out += (out.empty() ? "" : " ") + w;
    return out + std::string((size_t)stars, '*');
}

// One parameter: its type and, when written, its name.
void parameter(tprototype &p, std::string one)
{
    size_t equal = one.find('=');
    if (equal != std::string::npos) one.resize(equal);
    one = trim(one);
    size_t end = one.size(), start = end;
    while (start > 0 && isname(one[start - 1]))
        start--;
    bool named = start > 0 && start < end && one.substr(start) != "const";
    p.types.push_back(normal(named ? one.substr(0, start) : one));
    p.names.push_back(named ? one.substr(start) : "");
}

// Every declaration "result zu_name(parameters);" of the engine headers; a
// folder that cannot be read gives none and clears ok.
std::map<std::string, tprototype> prototypes(const std::string &folder, bool *ok)
{
    std::map<std::string, tprototype> found;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        fprintf(stderr, "makewexheader: cannot read the headers folder %s: %s\n", folder.c_str(), error.message().c_str());
        *ok = false;
        return found;
    }
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error) break;
        const std::filesystem::path path = entries->path();
        if (path.extension() != ".h") continue;
        std::ifstream in(path);
        std::string all, line;
        while (std::getline(in, line)) {
            size_t comment = line.find("//");
            if (comment != std::string::npos) line.resize(comment);
            if (!trim(line).empty() && trim(line)[0] == '#') continue;
            all += line + ' ';
        }
        for (size_t i = all.find("zu_"); i != std::string::npos; i = all.find("zu_", i + 1)) {
            if (i > 0 && isname(all[i - 1])) continue;
            size_t j = i;
            while (j < all.size() && isname(all[j]))
                j++;
            size_t open = all.find_first_not_of(' ', j);
            if (open == std::string::npos || all[open] != '(') continue;
            size_t close = all.find_first_of("()", open + 1);
            if (close == std::string::npos || all[close] != ')') continue;
            size_t after = all.find_first_not_of(' ', close + 1);
            if (after == std::string::npos || all[after] != ';') continue;
            size_t from = all.find_last_of(";{}()=,<>", i == 0 ? 0 : i - 1);
            std::string result = trim(all.substr(from == std::string::npos ? 0 : from + 1, i - (from + 1)));
            if (result.empty() || result.find("typedef") != std::string::npos) continue;
            tprototype p;
            p.result = normal(result);
            std::string parameters = trim(all.substr(open + 1, close - open - 1));
            if (parameters != "void" && !parameters.empty()) {
                std::stringstream list(parameters);
                std::string one;
                while (std::getline(list, one, ','))
                    parameter(p, one);
            }
            found.emplace(all.substr(i, j - i), p);
        }
    }
    return found;
}

// A registration's signature "result(parameter,...)"; a callback's type
// keeps the commas of its own parameter list.
tprototype fromsignature(const std::string &signature)
{
    tprototype p;
    size_t open = signature.find('(');
    p.result = normal(signature.substr(0, open));
    std::string one;
    int depth = 0;
    for (size_t i = open + 1; i < signature.size(); i++) {
        char c = signature[i];
        if (c == '(' || c == '<') depth++;
        if ((c == ')' || c == '>') && depth-- == 0) break;
        if (c == ',' && depth == 0) {
            p.types.push_back(normal(one));
            one.clear();
        } else {
            one += c;
        }
    }
    if (!trim(one).empty()) p.types.push_back(normal(one));
    return p;
}

std::set<std::string> handles;

// The script type of a C++ type.
std::string wextype(const std::string &t, bool result)
{
    static const std::set<std::string> ints = {"int",           "int32_t",  "int16_t",     "int8_t",
                                               "uint8_t",       "uint16_t", "bool",        "char",
                                               "unsigned char", "short",    "signed char", "unsigned short"};
    if (t == "void") return "nothing";
    if (ints.count(t)) return "int";
    if (t == "uint32_t" || t == "unsigned int" || t == "unsigned" || t == "long" || t == "unsigned long") return "long";
    if (t == "float" || t == "double") return "float";
    if (t == "char*") return "string";
    if (t.compare(0, 4, "zu_t") == 0 && t.size() > 5 && t.back() == '*' && t.find('*') == t.size() - 1 &&
        t.find(' ') == std::string::npos) {
        std::string handle = t.substr(0, t.size() - 1);
        handles.insert(handle);
        return handle;
    }
    if (!result) {
        if (t == "int*" || t == "int32_t*") return "rint";
        if (t == "float*") return "rfloat";
        if (t == "uint32_t*" || t == "unsigned int*") return "rlong";
        if (t == "void**") return "rvoid";
    }
    return "void";
}

// Operations that may run script code: declared with the kind that says so.
bool runsscripts(const std::string &name)
{
    static const char *const names[] = {"zu_wex_execute", "zu_wex_call", "zu_wextools_command", "zu_wextools_main",
                                        "zu_plugin_call"};
    for (const char *n : names)
        if (name.compare(0, strlen(n), n) == 0) return true;
    return false;
}

// The script type of a registration's result: the signature's, unless
// the kind registered delivers another (the kind is what the engine call
// puts in the first registers).
std::string resulttype(const std::string &signatureresult, int kind)
{
    std::string t = wextype(signatureresult, true);
    if (kind == ZU_WEX_FLOAT) return "float";
    if (kind == ZU_WEX_INT) return t == "int" || t == "nothing" ? t : "int";
    return t == "int" || t == "nothing" || t == "float" ? "long" : t;
}

std::string declaration(const tregistration &r, const std::map<std::string, tprototype> &known)
{
    tprototype p;
    bool typed = !r.signature.empty();
    auto k = known.find(r.name);
    if (typed)
        p = fromsignature(r.signature);
    else if (k != known.end())
        p = k->second;
    std::string result;
    if (typed || k != known.end())
        result = resulttype(p.result, r.kind);
    else
        result = r.kind == ZU_WEX_FLOAT ? "float" : r.kind == ZU_WEX_LONG ? "long" : "int";
    std::string head = runsscripts(r.name) ? "declarewexexternfunction " : "declareexternfunction ";
    head += result + "," + r.name;
    if (p.types.empty()) return head + ",nothing";
    // The parameters' own names when a prototype of the name has as many,
    // or short ones, also when the line would not fit in a source line.
    bool named = k != known.end() && k->second.names.size() == p.types.size();
    for (;; named = false) {
        std::string line = head;
        for (size_t i = 0; i < p.types.size(); i++) {
            std::string name = named ? k->second.names[i] : "";
            if (name.empty()) name = "a" + std::to_string(i + 1);
            line += "," + wextype(p.types[i], false) + "," + name;
        }
        if (line.size() < ZU_STRSIZE - 1 || !named) return line;
    }
}

// The header's own defines: the debugger's answers, the window flags, and
// the sizes that differ from the compiler's built-in ones (which the pass
// adds itself and the header then carries too).
const char *const defines[] = {
    "define zu_wex_tracestepinto,0",   "define zu_wex_tracestepover,-1", "define zu_wex_tracedisable,-2",
    "define zu_wex_traceterminate,-3", "undefine sizeof::int64",         "define sizeof::int64,8",
    "undefine sizeof::uint64",         "define sizeof::uint64,8",        "undefine sizeof::long",
    "define sizeof::long,8",           "undefine sizeof::void",          "define sizeof::void,8",
    // The window flags, as the window editor's generated code names them.
    "define zu_wbwindow_flagnone,0",   "define zu_wbwindow_flagnoheader,1", "define zu_wbwindow_flaglockposx,2",
    "define zu_wbwindow_flaglockposy,4",
};

std::vector<uint8_t> readall(const char *name)
{
    std::vector<uint8_t> bytes;
    int size = zu_file_getsize(name);
    if (size <= 0) return bytes;
    bytes.resize((size_t)size);
    int file = -1;
    zu_file_open(name, &file, 1);
    int n = zu_file_read(file, bytes.data(), size);
    zu_file_close(file);
    bytes.resize(n > 0 ? (size_t)n : 0);
    return bytes;
}

void printconsole(void)
{
    char text[ZU_WINBOX_CONSOLWIDTH + 1];
    for (int i = 0; i < ZU_WINBOX_CONSOLNBLINE; i++) {
        text[0] = 0;
        zu_winbox_getconsolline(i, text, nullptr);
        if (text[0] != 0) fprintf(stderr, "%s\n", text);
    }
}

int makewexheader(int argc, char **argv)
{
    bool warnuntyped = argc > 1 && strcmp(argv[1], "--untyped=warn") == 0;
    if (warnuntyped) {
        argc--;
        argv++;
    }
    if (argc < 2 || argc > 3) {
        fputs("usage: makewexheader [--untyped=warn] <output.cpp> [engine headers folder]\n", stderr);
        return 2;
    }
    std::map<std::string, tprototype> known;
    if (argc == 3) {
        bool ok = true;
        known = prototypes(argv[2], &ok);
        if (!ok) return 1;
    }
    zu_winbox_install();
    zu_wex_install();
    zu_wextools_install();
    zu_twex *host = zu_wex_new("header");
    zu_wex_recorder = record;
    zu_wextools_ginstall(host);
    zu_wex_recorder = nullptr;
    zu_wex_free(host);

    std::vector<std::string> untyped;
    for (const tregistration &r : registrations)
        if (r.signature.empty()) untyped.push_back(r.name);
    if (!untyped.empty()) {
        // The error names every one; the warning counts them by module.
        std::map<std::string, int> bymodule;
        for (const std::string &name : untyped)
            bymodule[name.substr(0, name.find('_', 3))]++;
        fprintf(stderr, "makewexheader: %s: %zu registrations without a signature:", warnuntyped ? "warning" : "error",
                untyped.size());
        if (warnuntyped)
            for (const auto &[module, n] : bymodule)
                fprintf(stderr, " %s (%d)", module.c_str(), n);
        else
            for (const std::string &name : untyped)
                fprintf(stderr, " %s", name.c_str());
        fputs("\n", stderr);
        if (!warnuntyped) return 1;
    }
    std::vector<std::string> declarations;
    for (const tregistration &r : registrations)
        declarations.push_back(declaration(r, known));
    std::vector<std::string> source(std::begin(defines), std::end(defines));
    for (const std::string &h : handles)
        source.push_back("typedef " + h);
    for (const std::string &h : handles) {
        std::string module = "zu_" + h.substr(4);
        for (const tregistration &r : registrations)
            if (r.name.compare(0, module.size() + 1, module + "_") == 0) {
                source.push_back("classtype " + module + "," + h);
                break;
            }
    }
    // The toolkit's operations take the window first: scripts call them on
    // a window variable (the window editor's generated code does).
    if (handles.count("zu_twbwindow") != 0) source.push_back("classtype zu_winbox,zu_twbwindow");
    source.insert(source.end(), declarations.begin(), declarations.end());

    zu_twbtexteditor *document = zu_winbox_texteditornew();
    for (size_t i = 0; i < source.size(); i++)
        zu_winbox_texteditorinsertline(document, source[i].c_str(), 0, 0, (int)i);
    const char *header = "velkoran.wph";
    const char *pack = "velkoran.wph.pak";
    zu_filememory_directcreate(header);
    int compiled = zu_wex_precompile(document);
    zu_wex_saveprecompiledheader(header);
    zu_twex *c = zu_wex_finishprecompilation();
    if (compiled == 0 || c == nullptr) {
        printconsole();
        fputs("makewexheader: the standard header did not compile\n", stderr);
        return 1;
    }
    zu_wex_free(c);
    std::vector<uint8_t> wph = readall(header);
    zu_filememory_directcreate(pack);
    zu_packfile_save(pack, header, wph.data(), 2, (int)wph.size(), "", 0);
    std::vector<uint8_t> packed = readall(pack);
    if (wph.empty() || packed.empty()) {
        fputs("makewexheader: the standard header was not written\n", stderr);
        return 1;
    }

    std::string out = argv[1];
    std::string temporary = out + ".tmp";
    FILE *f = fopen(temporary.c_str(), "w");
    if (f == nullptr) {
        perror(temporary.c_str());
        return 1;
    }
    fprintf(f, "// Made by makewexheader: the standard script header, a packed precompiled header\n");
    fprintf(f, "// declaring %zu engine operations.\n", registrations.size());
    fprintf(f, "#include \"zu_wextools.h\"\n\n");
    fprintf(f, "extern const int32_t zu_wextools_ghzsize = %zu;\n", packed.size());
    fprintf(f, "extern const uint8_t zu_wextools_ghz[] = {");
    for (size_t i = 0; i < packed.size(); i++)
        fprintf(f, "%s%u,", i % 24 == 0 ? "\n    " : "", packed[i]);
    fprintf(f, "\n};\n");
    if (fclose(f) != 0 || rename(temporary.c_str(), out.c_str()) != 0) {
        perror(out.c_str());
        return 1;
    }
    printf("makewexheader: %zu operations (%zu without a signature), %zu handle types, %zu bytes packed\n",
           registrations.size(), untyped.size(), handles.size(), packed.size());
    return 0;
}

} // namespace

int main(int argc, char **argv) { return zu_tool_main(argc, argv, makewexheader); }
