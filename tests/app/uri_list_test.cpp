/*
 * Runs localPathsOfUriList on whole lists and compares the returned names byte for byte. The large
 * table goes through one loop with "myhost" as this machine's name, while a smaller test passes an
 * empty host name. Together they pin down a rule of leading items: names are collected in order
 * until the first item that names no local file, and an empty result stands both for a refused
 * list and for one without items.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/uri_list.h"

namespace z80::drop {
namespace {

using Paths = std::vector<std::string>;

// Lists as drag sources send them, the names they must give, and lists that must be
// refused because their first item names no local file exactly.
TEST(UriList, GivesTheExactBytesOfEachLocalNameOrNothing) {
    struct Case {
        const char* what;
        std::string list;
        Paths paths;
    };
    // Escapes are decoded once: "%231%25%3F.S" gives '#', '1', '%', '?' and ".S", and the '%' just
    // made does not start another escape. In a new row, a C++ hex escape followed by a hex digit
    // needs the literal split, since "\xE9a" would be read as one escape.
    const Case cases[] = {
        {"one file", "file:///tmp/GAME.S\r\n", {"/tmp/GAME.S"}},
        {"a Latin-1 byte, not UTF-8", "file:///tmp/caf%E9.s\r\n", {"/tmp/caf\xE9.s"}},
        {"escapes in either case", "file:///tmp/caf%e9%C3%A9\r\n", {"/tmp/caf\xE9\xC3\xA9"}},
        {"space, '#', '%', '?' escaped", "file:///my%20games/%231%25%3F.S", {"/my games/#1%?.S"}},
        {"UTF-8, unescaped by a lax source", "file:///tmp/\xC3\xA9 x.S", {"/tmp/\xC3\xA9 x.S"}},
        {"every byte but NUL, LF and '/' may be in a name",
         "file:///%01%0D%09%7F%FF",
         {"/\x01\r\t\x7F\xFF"}},
        {"several, in order, the last without a line end",
         "file:///b\r\nfile:///a\r\nfile:///dir/",
         {"/b", "/a", "/dir/"}},
        {"LF line ends", "file:///a\nfile:///b\n", {"/a", "/b"}},
        {"comments, blank lines, spaces round a line",
         "# from the file manager\r\n\r\n  file:///a \t\r\n#file://far/b\r\n",
         {"/a"}},
        {"localhost and this machine's name, in any case",
         "file://localhost/a\r\nfile://LocalHost/b\r\nfile://myhost/c\r\nfile://MYHOST/d",
         {"/a", "/b", "/c", "/d"}},
        {"no authority", "file:/tmp/a", {"/tmp/a"}},
        {"scheme in capitals", "FILE:///a", {"/a"}},
        {"the NUL that ends a C string", std::string("file:///a\r\n\0", 12), {"/a"}},
        {"dot segments go to the file system as they are", "file:///a/../b", {"/a/../b"}},

        // Only the first item counts: whatever follows a local file, its name is given; the
        // names end before the first item that names none.
        {"then another scheme", "file:///good\r\nsmb://server/x.S\r\n", {"/good"}},
        {"then a remote URL", "file:///a\r\nhttps://example.org/b.s\r\n", {"/a"}},
        {"then a name holding a line feed", "file:///good\r\nfile:///a%0A/etc/passwd", {"/good"}},
        {"then another host's file", "file:///good\nfile://otherhost/b", {"/good"}},
        {"then a malformed escape", "file:///good\r\nfile:///b%G1", {"/good"}},
        {"then a NUL", std::string("file:///good\r\nfile:///b\0x", 25), {"/good"}},
        {"two local files, then another scheme, then a local file",
         "file:///a\r\nfile:///b\r\nsmb://s/c\r\nfile:///d",
         {"/a", "/b"}},
        {"another scheme first", "smb://server/x.S\r\nfile:///good", {}},
        {"a name holding a line feed first", "file:///a%0Ab\r\nfile:///good", {}},

        {"empty", "", {}},
        {"only comments", "# file:///a\r\n", {}},
        {"another host", "file://otherhost/a", {}},
        {"a host with a port", "file://localhost:80/a", {}},
        {"a host and no path", "file://localhost", {}},
        {"no path at all", "file:", {}},
        {"another scheme", "smb://server/share/a.s", {}},
        {"a relative reference", "tmp/a.s", {}},
        {"an absolute path without scheme", "/tmp/a.s", {}},
        {"file: with a relative path", "file:a.s", {}},
        {"a query", "file:///tmp/a.s?x=1", {}},
        {"a fragment", "file:///tmp/a.s#frag", {}},
        {"an escaped NUL would cut the name short", "file:///tmp/a.s%00.x", {}},
        {"an escaped line feed would split it", "file:///tmp/a%0A/etc/passwd", {}},
        {"an escaped '/'", "file:///tmp/a%2Fb", {}},
        {"a truncated escape", "file:///tmp/a%E", {}},
        {"an escape that is not hex", "file:///tmp/a%G1", {}},
        {"a bare percent sign", "file:///tmp/100%", {}},
        {"a NUL inside the list", std::string("file:///a\0\r\nfile:///b", 21), {}},
        {"a CR inside a line", "file:///a\rfile:///b", {}},
        {"a tab inside a line", "file:///a\tb", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The host name given here is what makes the rows with "myhost" and "MYHOST" local and
        // those with "otherhost" foreign, so it has to change together with them.
        EXPECT_EQ(localPathsOfUriList(c.list, "myhost"), c.paths);
    }
}

TEST(UriList, WithoutAHostNameOnlyEmptyAndLocalhostAreLocal) {
    EXPECT_EQ(localPathsOfUriList("file:///a\r\nfile://localhost/b", ""), (Paths{"/a", "/b"}));
    // The same authority is local in the table above, where the host name is given. An empty host
    // name must match no named host, not all of them.
    EXPECT_EQ(localPathsOfUriList("file://myhost/a", ""), Paths{});
}

}  // namespace
}  // namespace z80::drop
