// Driver interface: name conversions, files, directories, save files in the
// documents folder, machine answers, threads and the script bindings.
#include "zu_test.h"

#include "zu_file.h"
#include "zu_keyboard.h"
#include "zu_mem.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Every test that touches the file system works in a fresh temporary
// folder, which also serves as the documents folder.
class DriverTest : public ZuDriverTest {
  protected:
    fs::path dir;
    // Several tests change the working directory, which belongs to the whole process, so the old
    // one is kept for TearDown.
    fs::path oldcwd;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        char name[] = "/tmp/zu_driver_XXXXXX";
        // mkdtemp replaces the X characters in place, so from here on the array holds the real
        // path.
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        oldcwd = fs::current_path();
        zu_driver_setdocumentsdirectory(name);
    }
    void TearDown() override
    {
        // Both listings are closed first, so that no directory stays open while the folder is
        // removed.
        zu_driver_closegetfile();
        zu_driver_closegetdirectory();
        // Leave the temporary folder before deleting it; otherwise the process would be left in a
        // directory that no longer exists and later calls to current_path would fail.
        fs::current_path(oldcwd);
        fs::remove_all(dir);
        zu_driver_setdocumentsdirectory(nullptr);
        ZuDriverTest::TearDown();
    }
    // Repeats the driver's own file naming, a fixed prefix and the .sav ending around the card
    // name, so tests can look at a card without going through the driver.
    std::string card(const char *name) { return (dir / (std::string("velkoran_") + name + ".sav")).string(); }
};

// The stream is a temporary, so the file is flushed and closed before the function returns. An
// existing file is replaced.
void writefile(const fs::path &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened reads as an empty string, so a comparison with non-empty text also
// proves that the file exists.
std::string readfile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Released heap-sized blocks are kept for reuse: a kept block goes to one
// request of its own size only, whole, and what the driver keeps never
// overlaps what it has handed out, whatever the order of the churn.
TEST(DriverMemory, KeptBlocksAreHandedOutOnceAndWhole)
{
    const uint32_t mib = 1u << 20;
    // 8 MiB and 8 MiB - 4 lie close together on purpose: a kept block matched by approximate size
    // would be given to the wrong request. 16 MiB is listed twice so that equal sizes are live
    // together.
    const uint32_t sizes[] = {8 * mib, 16 * mib, 24 * mib, 8 * mib - 4, 16 * mib};
    const int n = (int)(sizeof sizes / sizeof sizes[0]);
    // Written whole with its own byte and checked at its ends and a stride.
    auto mark = [](void *p, uint32_t size, int byte) { memset(p, byte, size); };
    auto intact = [](const void *p, uint32_t size, int byte) {
        const uint8_t *b = static_cast<const uint8_t *>(p);
        // The stride is 15 bytes short of 64 KiB, so every 64 KiB stretch is sampled at a shifting
        // offset without reading each byte. The last byte is tested separately, as the stride need
        // not land on it.
        for (uint32_t i = 0; i < size; i += 65521)
            if (b[i] != byte) return false;
        return b[0] == byte && b[size - 1] == byte;
    };
    // The round shifts the size list, so block 0 is 8 MiB in round 0, 16 MiB in round 1 and 24 MiB
    // in round 2. Later rounds thus ask for sizes in another order than they were released.
    for (int round = 0; round < 3; round++) {
        void *held[12] = {};
        // More blocks than are ever kept, in two sizes alternately, then
        // released in another order than they came.
        for (int i = 0; i < 12; i++) {
            held[i] = zu_driver_memalloc(sizes[(i + round) % n]);
            ASSERT_NE(held[i], nullptr);
            // The end of the block, not just its start, must lie within the first 4 GiB, because
            // engine addresses are kept in 32 bits.
            ASSERT_LT(reinterpret_cast<uintptr_t>(held[i]) + sizes[(i + round) % n], uintptr_t(1) << 32);
            // Each block gets its own byte, 0x10 to 0x1B. All twelve are filled before any is
            // checked, so an overlap shows up as a foreign byte.
            mark(held[i], sizes[(i + round) % n], 0x10 + i);
        }
        for (int i = 0; i < 12; i++)
            EXPECT_TRUE(intact(held[i], sizes[(i + round) % n], 0x10 + i)) << "round " << round << " block " << i;
        // Every index from 0 to 11 appears once, so each block is released exactly once.
        for (int i : {3, 0, 11, 5, 1, 7, 2, 10, 4, 9, 6, 8})
            zu_driver_memdealloc(held[i]);
    }
    // The same size comes back from what was kept (not under the sanitizer,
    // which sees every release unmapped); a second request gets another.
    void *a = zu_driver_memalloc(16 * mib);
    ASSERT_NE(a, nullptr);
    zu_driver_memdealloc(a);
    void *b = zu_driver_memalloc(16 * mib);
    void *c = zu_driver_memalloc(16 * mib);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
#if !defined(ZU_ASAN)
    EXPECT_EQ(b, a);
#endif
    // b is still held here, so the block it came from must not be handed out a second time.
    EXPECT_NE(c, b);
    mark(b, 16 * mib, 0x21);
    mark(c, 16 * mib, 0x22);
    EXPECT_TRUE(intact(b, 16 * mib, 0x21));
    // A resize to a kept size moves the contents with it.
    zu_driver_memdealloc(c);
    // Only the first 16 MiB carry over from b. The other 8 MiB have no defined contents, which is
    // why the check stops at the old size and the whole block is then written.
    void *d = zu_driver_memrealloc(b, 24 * mib);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(intact(d, 16 * mib, 0x21));
    mark(d, 24 * mib, 0x23);
    zu_driver_memdealloc(d);
    // After the kept blocks are dropped, a 24 MiB request has to be served afresh and be writable
    // to its end.
    zu_driver_memdropkept();
    void *e = zu_driver_memalloc(24 * mib);
    ASSERT_NE(e, nullptr);
    mark(e, 24 * mib, 0x24);
    EXPECT_TRUE(intact(e, 24 * mib, 0x24));
    zu_driver_memdealloc(e);
    // Leaves no kept blocks behind for later tests.
    zu_driver_memdropkept();
}

TEST_F(DriverTest, NameConversions)
{
    // The two directions differ on doubled slashes. With real characters a\\b//c\d, the way to the
    // file system turns the backslash pair into one slash but leaves the existing // alone, while
    // the way back folds every run into one slash. A backslash next to a slash merges with it in
    // both.
    struct {
        const char *name, *to, *from;
    } cases[] = {
        {"a\\\\b//c\\d", "a/b//c/d", "a/b/c/d"},
        {"\\\\server\\x", "/server/x", "/server/x"},
        {"plain.txt", "plain.txt", "plain.txt"},
        {"dir/\\file", "dir/file", "dir/file"},
        {"", "", ""},
    };
    for (auto &c : cases) {
        // Conversion works in place, so each direction needs its own copy of the name.
        tstr to, from;
        strcpy(to, c.name);
        strcpy(from, c.name);
        zu_driver_convertnametofilesystem(to);
        zu_driver_convertnamefromfilesystem(from);
        EXPECT_STREQ(to, c.to) << c.name;
        EXPECT_STREQ(from, c.from) << c.name;
    }
    // A buffer without a terminator in its 512 bytes ends as a tstr.
    tstr full;
    memset(full, 'x', sizeof full);
    zu_driver_convertnametofilesystem(full);
    // The last of the 512 bytes is given up for the terminator, leaving 511 characters.
    EXPECT_EQ(strlen(full), 511u);
}

TEST_F(DriverTest, FilesOpenReadWriteSeek)
{
    std::string path = (dir / "data.bin").string();
    // An odd starting value shows that a failed open leaves the caller's size alone.
    int size = -7;
    // Modes 2 and 1 both refuse a missing file; only mode 0, used below, creates one.
    EXPECT_EQ(zu_driver_fileopen(path.c_str(), 2, &size), nullptr);
    EXPECT_EQ(zu_driver_fileopen(path.c_str(), 1, &size), nullptr);
    EXPECT_EQ(size, -7);
    // A directory is refused as well, although the system could open it for reading.
    EXPECT_EQ(zu_driver_fileopen(dir.c_str(), 1, &size), nullptr);

    // Mode 0 creates a missing file.
    void *f = zu_driver_fileopen(path.c_str(), 0, &size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_LT(zu_addr32(f), 0xFFFFFFFFu); // a script keeps it in 32 bits
    EXPECT_EQ(zu_driver_filewrite(f, "0123456789", 10), 10);
    EXPECT_EQ(zu_driver_filetell(f), 10);
    zu_driver_fileclose(f);

    // Mode 0 on an existing file keeps its bytes; reads and writes alternate.
    std::string backslashed = path;
    // Turns the last separator into a backslash, so the open succeeds only if the driver converts
    // the name itself.
    backslashed[backslashed.rfind('/')] = '\\';
    f = zu_driver_fileopen(backslashed.c_str(), 0, &size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(size, 10);
    char buffer[16] = {0};
    EXPECT_EQ(zu_driver_fileread(f, buffer, 4), 4);
    // The write continues where the read stopped, at offset 4, and replaces "45" with "ab". That
    // gives the 0123ab6789 read back at the end.
    EXPECT_EQ(zu_driver_filewrite(f, "ab", 2), 2);
    // Origin 2 counts from the end, so -1 stands on the final byte and the read of 16 that follows
    // returns just 1.
    EXPECT_EQ(zu_driver_fileseek(f, -1, 2), 0);
    EXPECT_EQ(zu_driver_fileread(f, buffer, 16), 1);
    EXPECT_EQ(buffer[0], '9');
    // An unknown origin is reported as -1.
    EXPECT_EQ(zu_driver_fileseek(f, 0, 7), -1);
    zu_driver_fileclose(f);
    EXPECT_EQ(readfile(path), "0123ab6789");

    f = zu_driver_fileopen(path.c_str(), 1, &size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zu_driver_fileisasyncready(f), -1);
    // The asynchronous read delivers its count at once, so there is nothing to wait for.
    EXPECT_EQ(zu_driver_filereadasync(f, buffer, 3), 3);
    // Mode 1 opens for reading only, so a write stores nothing and reports 0 bytes.
    EXPECT_EQ(zu_driver_filewrite(f, "zz", 2), 0);
    zu_driver_fileclose(f);

    // Anything that is not an open handle reads nothing.
    int bogus = 0;
    EXPECT_EQ(zu_driver_fileread(&bogus, buffer, 4), 0);
    // f was closed above, so it now counts as no handle at all, just like the address of a plain
    // int.
    EXPECT_EQ(zu_driver_fileread(f, buffer, 4), 0);
    // Closing the same handle a second time has to be ignored.
    zu_driver_fileclose(f);

    EXPECT_EQ(zu_driver_filekill(path.c_str()), 0);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DriverTest, DirectoriesAndVolumes)
{
    // The relative names below are resolved against this folder, so the test cannot go on without
    // it.
    ASSERT_EQ(zu_driver_setcurrentdirectory(dir.c_str()), 0);
    EXPECT_EQ(zu_driver_createdirectory("sub"), 0);
    EXPECT_EQ(zu_driver_createdirectory("sub\\inner"), 0);
    EXPECT_EQ(zu_driver_createdirectory("sub"), -1);
    writefile(dir / "one.txt", "1");
    writefile(dir / "two.txt", "2");

    std::set<std::string> files, dirs;
    tstr name;
    // An empty name ends the listing; there is no separate status. Sets are used because
    // directories list their entries in no fixed order.
    for (zu_driver_getfirstfile(name); name[0]; zu_driver_getnextfile(name))
        files.insert(name);
    for (zu_driver_getfirstdirectory(name); name[0]; zu_driver_getnextdirectory(name))
        dirs.insert(name);
    EXPECT_EQ(files, (std::set<std::string>{"one.txt", "two.txt"}));
    EXPECT_EQ(dirs, (std::set<std::string>{"sub"}));
    // Asking again after the end keeps giving an empty name.
    zu_driver_getnextfile(name);
    EXPECT_STREQ(name, "");

    tstr cwd;
    ASSERT_EQ(zu_driver_setcurrentdirectory("sub/inner"), 0);
    zu_driver_setparentdirectory();
    zu_driver_getcurrentdirectory(cwd);
    // The system reports the working directory with links resolved, so the expected path is made
    // canonical too, in case the temporary folder is reached through a link.
    EXPECT_EQ(fs::path(cwd), fs::canonical(dir / "sub"));
    // Back in the test folder, where "sub" can be found again.
    zu_driver_setparentdirectory();
    // Only empty folders are deleted, so the inner one has to go first.
    EXPECT_EQ(zu_driver_deletedirectory("sub"), -1); // not empty
    EXPECT_EQ(zu_driver_deletedirectory("sub/inner"), 0);
    EXPECT_EQ(zu_driver_deletedirectory("sub"), 0);
    EXPECT_EQ(zu_driver_setcurrentdirectory("missing"), -1);

    // The whole file system is presented as a single volume named "/", so the next request ends
    // the list.
    zu_driver_getfirstvolume(name);
    EXPECT_STREQ(name, "/");
    zu_driver_getnextvolume(name);
    EXPECT_STREQ(name, "");
    zu_driver_getcurrentvolume(name);
    EXPECT_STREQ(name, "/");
    EXPECT_EQ(zu_driver_setcurrentvolume("/"), 0);
    EXPECT_EQ(zu_driver_setcurrentvolume("C:"), -1);
    zu_driver_setrootdirectory();
    zu_driver_getcurrentdirectory(cwd);
    EXPECT_STREQ(cwd, "/");
}

TEST_F(DriverTest, MemoryCardSaveAndLoad)
{
    // Values no successful load would give, so the checks show that a failed load resets both
    // outputs to null and 0.
    void *data = reinterpret_cast<void *>(1);
    int size = -1;
    EXPECT_EQ(zu_driver_memorycardload("slot", &data, &size), 1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);

    std::string big(300, 'B'), small(100, 's');
    EXPECT_EQ(zu_driver_memorycardsave("slot", big.data(), 300), 0);
    // A shorter card over a longer one: the file must end up 100 bytes long, without 200 old bytes
    // behind the new ones.
    EXPECT_EQ(zu_driver_memorycardsave("slot", small.data(), 100), 0);
    EXPECT_EQ(readfile(card("slot")), small);
    // A length of 0 and a null pointer are both refused with 1, and the card already stored stays
    // as it is.
    EXPECT_EQ(zu_driver_memorycardsave("slot", small.data(), 0), 1);
    EXPECT_EQ(zu_driver_memorycardsave("slot", nullptr, 10), 1);
    EXPECT_EQ(readfile(card("slot")), small);

    EXPECT_EQ(zu_driver_memorycardload("slot", &data, &size), 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 100);
    EXPECT_EQ(std::string(static_cast<char *>(data), 100), small);
    // The load allocates the buffer from engine memory and hands it to the caller, who has to free
    // it.
    zu_mem_dealloc(data);

    // Only the card itself is left in the folder.
    int entries = 0;
    for (auto &e : fs::directory_iterator(dir))
        entries += e.is_regular_file() ? 1 : 100;
    EXPECT_EQ(entries, 1);
}

TEST_F(DriverTest, MemoryCardNamesStayInTheFolder)
{
    // Separators of either kind, a colon and two dots anywhere are refused, even in "x..y", where
    // the dots could not climb out of the folder.
    for (const char *name : {"../escape", "a/b", "a\\b", "c:d", "..", "x..y"}) {
        EXPECT_EQ(zu_driver_memorycardsave(name, "data", 4), 1) << name;
        void *data = nullptr;
        int size = 0;
        EXPECT_EQ(zu_driver_memorycardload(name, &data, &size), 1) << name;
        EXPECT_EQ(data, nullptr);
    }
    // The refusal comes before any file is created, so the folder is still empty after six
    // attempts.
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_FALSE(fs::exists(dir.parent_path() / "velkoran_.sav"));
}

TEST_F(DriverTest, FailedSaveKeepsThePreviousCard)
{
    EXPECT_EQ(zu_driver_memorycardsave("keep", "first", 5), 0);
    // The new card cannot be written whole.
    zu_file_safehook = [](int step, int) { return step == ZU_FILE_SAFE_SYNC ? 1 : 0; };
    EXPECT_EQ(zu_driver_memorycardsave("keep", "second!", 7), 5);
    // The hook is global, so it is removed before other saves can run into it.
    zu_file_safehook = nullptr;
    EXPECT_EQ(readfile(card("keep")), "first");
}

TEST_F(DriverTest, DocumentsFolderDefaultsToDataHome)
{
    tstr folder;
    const char *oldhome = getenv("HOME"), *olddata = getenv("XDG_DATA_HOME");
    // Copies are taken because setenv may invalidate the text that getenv returned. The old
    // pointers are used later only to tell whether a variable was set.
    std::string home = oldhome ? oldhome : "", data = olddata ? olddata : "";
    setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    // Clears the folder chosen in SetUp, so that the environment decides from here on.
    zu_driver_setdocumentsdirectory(nullptr);
    zu_driver_getdocumentsdirectory(folder);
    EXPECT_EQ(fs::path(folder), dir / "xdg" / "velkoranzu");
    // Asking for the folder also creates it, with any missing parents.
    EXPECT_TRUE(fs::is_directory(folder));

    // A relative data home is ignored.
    setenv("XDG_DATA_HOME", "relative", 1);
    // With the data home unusable, the folder is built from HOME as .local/share.
    setenv("HOME", dir.c_str(), 1);
    zu_driver_getdocumentsdirectory(folder);
    EXPECT_EQ(fs::path(folder), dir / ".local" / "share" / "velkoranzu");
    EXPECT_EQ(zu_driver_memorycardsave("home", "x", 1), 0);
    EXPECT_TRUE(fs::exists(dir / ".local" / "share" / "velkoranzu" / "velkoran_home.sav"));
    // The environment is shared by the whole process. A variable that was unset before is removed
    // again, not left as an empty string.
    if (olddata)
        setenv("XDG_DATA_HOME", data.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    if (oldhome) setenv("HOME", home.c_str(), 1);
}

TEST_F(DriverTest, MachineAnswers)
{
    EXPECT_EQ(zu_driver_getmachinetype(), 13);
    EXPECT_STREQ(zu_driver_getmachinename(), "arm_iphone_opengles");
    EXPECT_EQ(zu_driver_isconsolemode(), 0);
    EXPECT_EQ(zu_driver_getznearlimit(), 16.0f);
    EXPECT_EQ(zu_driver_getzfarlimit(), 8388607.0f);
    EXPECT_EQ(zu_driver_getdevicemodel(), 6); // this host is no listed device
    // Non-zero values show that both outputs are really written, although the answers are 0.
    int date = 5, time = 5;
    zu_driver_getdate(&date, &time);
    EXPECT_EQ(date, 0);
    EXPECT_EQ(time, 0);
    tstr serial, again, exe;
    zu_driver_gethardwareserial(serial);
    // Asked twice, since the serial must stay the same from call to call.
    zu_driver_gethardwareserial(again);
    EXPECT_NE(serial[0], 0);
    EXPECT_STREQ(serial, again);
    zu_driver_getexecutablefilename(exe);
    EXPECT_STREQ(exe, "");

    struct {
        float x, root;
    } roots[] = {{-4.0f, 0.0f}, {0.0f, 0.0f}, {16.0f, 4.0f}, {NAN, 0.0f}};
    // Negative numbers and NaN give 0, where the standard square root would give NaN.
    for (auto &r : roots)
        EXPECT_EQ(zu_driver_sqrt(r.x), r.root) << r.x;

    for (int code = 1; code <= 10; code++)
        EXPECT_EQ(zu_driver_extgetint(code), 1) << code;
    EXPECT_EQ(zu_driver_extgetint(0), 0);
    EXPECT_EQ(zu_driver_extgetint(11), 0);
    EXPECT_EQ(zu_driver_extgetint(87), 0);
    EXPECT_EQ(zu_driver_extgetint(102), 6);
    // Codes 93 to 95 read this slot: the first as a plain 1 or 0, so the stored 7 comes back as 1,
    // the other two as the stored numbers.
    ptr_tdriver.touch[2] = {7, 120, 45};
    EXPECT_EQ(zu_driver_extgetint(93), 1);
    EXPECT_EQ(zu_driver_extgetint(94), 120);
    EXPECT_EQ(zu_driver_extgetint(95), 45);
    ptr_tdriver.touch[2].touch = 0; // a slot keeps the last position
    EXPECT_EQ(zu_driver_extgetint(93), 0);
    EXPECT_EQ(zu_driver_extgetint(94), 120);
    ptr_tdriver.lastaccelerationx = 0.5f;
    ptr_tdriver.lastaccelerationz = -1.0f;
    // 99 and 101 read the x and z fields, while 98 just outside them gives 0.
    EXPECT_EQ(zu_driver_extgetfloat(99), 0.5f);
    EXPECT_EQ(zu_driver_extgetfloat(101), -1.0f);
    EXPECT_EQ(zu_driver_extgetfloat(98), 0.0f);
    EXPECT_EQ(zu_driver_extgetvoid(1), nullptr);
}

TEST_F(DriverTest, KeyboardInstallClearsTheKeys)
{
    // A key left over from before, which the install must clear so that it does not count as
    // pressed.
    ptr_tkeyboard.key[30] = 5;
    zu_driver_installkeyboard();
    EXPECT_EQ(ptr_tdriver.keyboardinstalled, 1);
    EXPECT_EQ(ptr_tkeyboard.key[30], 0);
    zu_driver_uninstallkeyboard();
    EXPECT_EQ(ptr_tdriver.keyboardinstalled, 0);
    EXPECT_EQ(zu_driver_inkey(), 0);
}

// Atomic because the new thread writes it while the test's own thread reads it.
std::atomic<uint64_t> threadstack{0};

// The address of a local variable tells where the thread's stack lies. It is stored before the
// flag, so whoever sees the flag at 1 also sees the address.
void threadbody(void *argument)
{
    int local = 0;
    threadstack = reinterpret_cast<uintptr_t>(&local);
    static_cast<std::atomic<int> *>(argument)->store(1);
}

TEST_F(DriverTest, ThreadsRunOnLowStacks)
{
    // Static, so the flag still exists if the thread gets to it only after the test has given up
    // waiting.
    static std::atomic<int> done{0};
    EXPECT_EQ(zu_driver_threadcreate(threadbody, &done), 1);
    // Waits for at most 2000 short sleeps, so a thread that never runs fails the test instead of
    // hanging it.
    for (int i = 0; i < 2000 && done == 0; i++)
        zu_driver_sleep(1);
    EXPECT_EQ(done, 1);
    // The stack must lie below 4 GiB, so that addresses of a thread's locals fit the engine's
    // 32-bit values.
    EXPECT_LT(threadstack.load(), 0x100000000ull);
    // A null function is still answered with 1.
    EXPECT_EQ(zu_driver_threadcreate(nullptr, nullptr), 1);
}

TEST_F(DriverTest, StubsOfTheDevice)
{
    EXPECT_EQ(zu_driver_openlibrary("libm.so.6"), nullptr);
    EXPECT_EQ(zu_driver_getlibrary(nullptr, "sin"), nullptr);
    EXPECT_EQ(zu_driver_execute("/bin/true", ""), 0);
    EXPECT_EQ(zu_driver_run("/bin/true", ""), 0);
    EXPECT_EQ(zu_driver_networkisenabled(), 0);
    EXPECT_EQ(zu_driver_networkclientconnect("127.0.0.1"), nullptr);
    EXPECT_EQ(zu_driver_networkread(nullptr, nullptr, 4), 0);
    // Starts with text, to show that the console input empties the buffer.
    tstr buffer = "text";
    zu_driver_inputconsol("? ", buffer);
    EXPECT_STREQ(buffer, "");
}

// --- Script bindings -------------------------------------------------------------

int32_t runcall(const char *operation, std::initializer_list<zu_testarg> args)
{
    // Runs one driver operation as a script would: a class holding a single call is built, bound,
    // executed and freed. Results stay in the registers, which the caller can read afterwards if
    // another class is alive.
    zu_twex *c = zu_testcall("driver", operation, args);
    zu_driver_ginstall(c);
    // Binding puts the function's address into the first operand, so a zero there means the name
    // was not recognised. It is noted now because the class is freed before the check.
    bool bound = c->instruction[0].operand[0].pointer != 0;
    zu_wex_callengine(c, 0);
    zu_wex_free(c);
    EXPECT_TRUE(bound) << operation;
    return zu_wex_getvariabledresult();
}

TEST_F(DriverTest, BindingsReturnResultsAndOutArguments)
{
    // Keeps the registers alive between the calls' classes.
    zu_twex *keeper = zu_wex_new("keeper");
    EXPECT_EQ(runcall("zu_driver_getmachinetype", {}), 13);
    // The string comes back as a 32-bit address in the integer result register and is turned into
    // a pointer again here.
    EXPECT_STREQ(static_cast<const char *>(zu_ptr<char>((uint32_t)runcall("zu_driver_getmachinename", {}))),
                 "arm_iphone_opengles");

    runcall("zu_driver_sqrt", {zu_testfloat(2.25f)});
    // Results of floating-point operations arrive in a register of their own, apart from the
    // integer one.
    EXPECT_EQ(zu_wex_getvariablefresult(), 1.5f);

    // Register d1 is variable 3 and d2 is variable 6: three variables per number, with d first. By
    // the same count a3 is 11, d4 is 12 and d5 is 15. The 9s show that the call overwrites them.
    ptr_twexcontainer.variable[3].value = 9;
    ptr_twexcontainer.variable[6].value = 9;
    runcall("zu_driver_getdate", {zu_testregister('d', 1), zu_testregister('d', 2)});
    EXPECT_EQ(zu_testregistervalue(3), 0u);
    EXPECT_EQ(zu_testregistervalue(6), 0u);

    // Taken from engine memory, because the script receives the buffer's address in 32 bits, which
    // a local array need not fit.
    char *name = static_cast<char *>(zu_mem_alloc(ZU_STRSIZE));
    strcpy(name, "a\\\\b//c\\d");
    runcall("zu_driver_convertnamefromfilesystem", {zu_testpointer(name)});
    EXPECT_STREQ(name, "a/b/c/d");

    EXPECT_EQ(zu_driver_memorycardsave("bound", "12345", 5), 0);
    // The prefix marks a text argument for the script. The driver gets the name without it, as the
    // card saved directly above is found.
    std::string cardname = "string::bound";
    runcall("zu_driver_memorycardload",
            {zu_teststring(cardname.c_str()), zu_testregister('a', 3), zu_testregister('d', 4)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    EXPECT_EQ(zu_testregistervalue(12), 5u);
    void *data = zu_ptr<void>(zu_testregistervalue(11));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(memcmp(data, "12345", 5), 0);
    zu_mem_dealloc(data);

    std::string path = "string::" + card("bound");
    // The handle travels through a 32-bit register and has to work again when it is passed to the
    // close below.
    uint32_t handle =
        (uint32_t)runcall("zu_driver_fileopen", {zu_teststring(path.c_str()), zu_testint(1), zu_testregister('d', 5)});
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(zu_testregistervalue(15), 5u);
    runcall("zu_driver_fileclose", {zu_testpointer(zu_ptr<void>(handle))});

    runcall("zu_driver_getcurrentdirectory", {zu_testpointer(name)});
    EXPECT_EQ(fs::path(name), fs::current_path());
    zu_mem_dealloc(name);
    zu_wex_free(keeper);
}

TEST_F(DriverTest, BindingsReportNullHandles)
{
    const char *operations[] = {"zu_driver_ginstall",    "zu_driver_stop",         "zu_driver_setexternplugin",
                                "zu_driver_getlibrary",  "zu_driver_closelibrary", "zu_driver_gethardwareserial",
                                "zu_driver_getfirstfile"};
    for (const char *op : operations) {
        // The first argument is the null handle under test. The text fills the second place for
        // operations that take two.
        runcall(op, {zu_testpointer(nullptr), zu_teststring("string::x")});
        EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:") << op;
        // Adds a line of its own, so that the error of one operation is not taken for that of the
        // next.
        zu_winbox_printconsol("-");
    }
    // The host's table is still in place: stop was not called.
    EXPECT_EQ(zu_driver_getexternplugin(), table);
}

} // namespace
