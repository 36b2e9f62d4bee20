/*
 * Checks the bounded string and memory helpers at the edges of their size arguments. Most tests
 * walk a table: each row gets a fresh guarded destination, one call, and then checks of the return
 * value, of errno, of the bytes behind the destination and of its contents. The copying helpers
 * return 0 or an error code and leave the same value in errno, while the formatter returns a
 * length or -1 and the tokenizer a pointer or null. A refused copy or append must leave the
 * destination as it was.
 */
#include "SafeString.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

using namespace Zemyx::OpenCL::Utils;

namespace
{

// Must not occur in the text the tests copy: a stray write of this same character would go
// unnoticed.
constexpr char kFill = '#';

// A destination of `size` bytes inside a larger, guarded buffer, so that any
// write past the end or any write on failure shows.
struct Guarded
{
    // The whole storage is filled first, then strncpy lays down exactly `size` bytes: a shorter
    // initial text is padded with NUL, a longer one is cut and left without a terminator. `size`
    // may be at most 64.
    explicit Guarded(size_t size, const char* initial = "") : size(size)
    {
        memset(storage, kFill, sizeof(storage));
        if (size > 0)
            strncpy(storage, initial, size);
    }
    char* dst() { return storage; }
    // With size 0 this covers the whole storage, so a single byte written by the call shows.
    bool GuardIntact() const
    {
        for (size_t i = size; i < sizeof(storage); ++i)
            if (storage[i] != kFill)
                return false;
        return true;
    }
    size_t size;
    char storage[64];
};

} // namespace

struct CopyCase
{
    const char* name;
    // The guarded buffer is still built, but null is passed in its place.
    bool nullDst;
    size_t size;
    const char* src;
    int expected;
};

TEST(SafeString, StrCpyChecksAndPadsWithNul)
{
    // The terminator counts: "abc" needs 4 bytes, so size 4 succeeds and size 3 gives ERANGE. Even
    // an empty source needs one byte, hence ERANGE for size 0.
    const CopyCase cases[] = {
        {"fits", false, 8, "abc", 0},
        {"fillsExactly", false, 4, "abc", 0},
        {"oneTooLong", false, 3, "abc", ERANGE},
        {"sizeZero", false, 0, "", ERANGE},
        {"nullSource", false, 8, nullptr, EINVAL},
        {"nullDestination", true, 8, "abc", EINVAL},
    };
    for (const CopyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Guarded buffer(c.size, "zzzzzzzz");
        // A value no row expects, so a helper that leaves errno alone fails on success rows as
        // well as on error rows.
        errno = 12345;
        int result = safeStrCpy(c.nullDst ? nullptr : buffer.dst(), c.size, c.src);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(errno, c.expected);
        EXPECT_TRUE(buffer.GuardIntact());
        if (c.expected == 0)
        {
            EXPECT_STREQ(buffer.dst(), c.src);
            // In the row with size 8, bytes 3 to 7 held 'z' before the call, so all of them must
            // have been cleared, not just the one terminator.
            for (size_t i = strlen(c.src); i < c.size; ++i)
                EXPECT_EQ(buffer.dst()[i], '\0') << "byte " << i;
        }
        else if (!c.nullDst && c.size > 0)
        {
            // Compared by length because the untouched buffer has no terminator. Sizes in the
            // table must stay within the eight letters of the literal.
            EXPECT_EQ(std::string(buffer.dst(), c.size), std::string("zzzzzzzz", c.size));
        }
    }
}

TEST(SafeString, StrNCpyCountsOnlyCountCharacters)
{
    struct Case
    {
        const char* name;
        size_t size;
        const char* src;
        // An upper limit on the characters taken, not a demand for space: with count 10 the source
        // "ab" still needs only 3 bytes, while count 3 of "abcdef" needs 4.
        size_t count;
        int expected;
        // Null marks a row that must fail and leave the fill of 'z' in place.
        const char* result;
    } cases[] = {
        {"prefixFits", 4, "abcdef", 3, 0, "abc"},
        {"prefixTooLong", 3, "abcdef", 3, ERANGE, nullptr},
        {"shortSource", 4, "ab", 10, 0, "ab"},
        {"countZero", 1, "abc", 0, 0, ""},
        {"sizeZero", 0, "abc", 1, ERANGE, nullptr},
        {"nullSource", 4, nullptr, 1, EINVAL, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Guarded buffer(c.size, "zzzz");
        int result = safeStrNCpy(buffer.dst(), c.size, c.src, c.count);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(errno, c.expected);
        EXPECT_TRUE(buffer.GuardIntact());
        if (c.result != nullptr)
        {
            EXPECT_STREQ(buffer.dst(), c.result);
        }
        else if (c.size > 0)
        {
            EXPECT_EQ(std::string(buffer.dst(), c.size), std::string("zzzz", c.size));
        }
    }
    EXPECT_EQ(safeStrNCpy(nullptr, 4, "a", 1), EINVAL);
}

// Either the entire source is appended or nothing is: 6 + 6 characters and the terminator would
// need 13 bytes, so in a buffer of 12 the old text stays whole.
TEST(SafeString, StrCatAppendsOnlyWhatFitsCompletely)
{
    struct Case
    {
        const char* name;
        size_t size;
        const char* existing;
        const char* src;
        int expected;
        const char* result;
    } cases[] = {
        // 6 + 5 characters and the terminator fill 12 bytes exactly.
        {"fillsBuffer", 12, "abcdef", "ghijk", 0, "abcdefghijk"},
        {"oneTooMany", 12, "abcdef", "ghijkl", ERANGE, "abcdef"},
        {"ontoEmpty", 4, "", "abc", 0, "abc"},
        {"emptySource", 4, "abc", "", 0, "abc"},
        {"nullSource", 12, "abc", nullptr, EINVAL, "abc"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The existing text is shorter than the size in every row, so the buffer starts out
        // terminated, which appending relies on.
        Guarded buffer(c.size, c.existing);
        int result = safeStrCat(buffer.dst(), c.size, c.src);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(errno, c.expected);
        EXPECT_STREQ(buffer.dst(), c.result);
        EXPECT_TRUE(buffer.GuardIntact());
    }

    // A destination without a terminator inside its size is refused rather than
    // searched past its end.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    // Refused although the empty source adds nothing: the end of the existing text cannot be found
    // within the four bytes.
    EXPECT_EQ(safeStrCat(unterminated, sizeof(unterminated), ""), ERANGE);
    EXPECT_EQ(safeStrCat(unterminated, 0, "x"), ERANGE);
    EXPECT_EQ(safeStrCat(nullptr, 4, "x"), EINVAL);
}

TEST(SafeString, StrPrintfCutsAndChecksArguments)
{
    char buffer[8];
    // The result is the full length of "42-abcdefgh", 11, although 7 characters and the terminator
    // are stored. Cutting is no error and errno is 0, so a caller detects it by a result not below
    // the size.
    EXPECT_EQ(safeStrPrintf(buffer, sizeof(buffer), "%d-%s", 42, "abcdefgh"), 11);
    EXPECT_STREQ(buffer, "42-abcd");
    EXPECT_EQ(errno, 0);

    // Unlike vsnprintf, which accepts size 0 to measure the length, this is an error.
    EXPECT_EQ(safeStrPrintf(buffer, 0, "x"), -1);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(safeStrPrintf(nullptr, 8, "x"), -1);
    EXPECT_EQ(errno, EINVAL);
    // A null format must never reach vsnprintf. It is not a literal on
    // purpose, which the format check would ask for.
    const char* noFormat = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    EXPECT_EQ(safeStrPrintf(buffer, sizeof(buffer), noFormat), -1);
#pragma GCC diagnostic pop
    EXPECT_EQ(errno, EINVAL);
}

// Raw bytes need no terminator, so 8 bytes fit a size of 8. A count of 0 is an error here, where
// plain memcpy would do nothing.
TEST(SafeString, MemCpyRefusesEmptyAndOversizedCopies)
{
    const char src[] = "0123456789";
    struct Case
    {
        const char* name;
        size_t size;
        size_t count;
        int expected;
    } cases[] = {
        {"fits", 8, 8, 0},
        {"partial", 8, 3, 0},
        {"tooLarge", 8, 9, ERANGE},
        {"countZero", 8, 0, ERANGE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Guarded buffer(c.size, "zzzzzzzz");
        EXPECT_EQ(safeMemCpy(buffer.dst(), c.size, src, c.count), c.expected);
        EXPECT_EQ(errno, c.expected);
        EXPECT_TRUE(buffer.GuardIntact());
        if (c.expected == 0)
        {
            // Only the copied bytes are compared; what follows them in the row with count 3 is
            // left open.
            EXPECT_EQ(std::string(buffer.dst(), c.count), std::string(src, c.count));
        }
        else
        {
            EXPECT_EQ(std::string(buffer.dst(), c.size), std::string("zzzzzzzz", c.size));
        }
    }
    char same[4] = "abc";
    // Source and destination may be the same buffer, and its contents must survive.
    EXPECT_EQ(safeMemCpy(same, 4, same, 4), 0);
    EXPECT_STREQ(same, "abc");
    EXPECT_EQ(safeMemCpy(nullptr, 4, src, 1), EINVAL);
    EXPECT_EQ(safeMemCpy(same, 4, nullptr, 1), EINVAL);
    EXPECT_EQ(errno, EINVAL);
}

TEST(SafeString, StrtokWalksTokensAndChecksState)
{
    // A writable array, since splitting puts terminators into the text itself.
    char text[] = "a,b;;c";
    char* state = nullptr;
    std::string tokens;
    // The text is passed once; later calls pass null and continue from `state`. The adjacent ";;"
    // yields no empty token, so the result is "a|b|c|".
    for (char* token = safe_strtok(text, ",;", &state); token != nullptr;
         token = safe_strtok(nullptr, ",;", &state))
        tokens += std::string(token) + "|";
    EXPECT_EQ(tokens, "a|b|c|");
    // The last call returned null because the text ran out. errno 0 tells that end apart from the
    // argument errors below, which return null with EINVAL.
    EXPECT_EQ(errno, 0);

    char other[] = "x";
    char* fresh = nullptr;
    // Null text means "continue", but the state is null too, so there is nothing to continue from.
    EXPECT_EQ(safe_strtok(nullptr, ",", &fresh), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(safe_strtok(other, nullptr, &fresh), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(safe_strtok(other, ",", nullptr), nullptr);
    EXPECT_EQ(errno, EINVAL);
}
