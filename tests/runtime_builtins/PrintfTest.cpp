/*
 * Checks the printf built-ins on argument buffers packed by PrintfArgs. A table of formats goes
 * through __opencl_snprintf, comparing both the text and the return value, and separate tests
 * cover null input, truncation and the building of a host format. __opencl_printf writes to
 * standard output, so its tests run in a child process and examine the captured output, including
 * that of several threads printing at once.
 */
#include "ChildProcess.h"
#include "PrintfArgs.h"
#include "RuntimeBuiltins.h"
#include "opencl_printf_ext.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace
{

// One table row: pack fills a fresh buffer, then format is applied to it.
struct FormatCase
{
    const char* name;
    const char* format;
    std::function<void(PrintfArgs&)> pack;
    std::string expected;
    int result; ///< expected return; -2 means expected.size()
};

// Returns the text up to its terminator and the call's return value through result. The packed
// buffer belongs to args, which must outlive the call.
std::string formatted(const char* format, PrintfArgs& args, int& result)
{
    // Larger than the longest text in the table, 1023 characters, so no case is truncated here.
    std::vector<char> text(4096, '#');
    result = __opencl_snprintf(text.data(), text.size(), format, args.data());
    return text.data();
}

// Only the address is packed, so the characters must still exist when formatting happens after
// pack has returned; a literal does.
const char* const HELLO = "hello";

std::vector<FormatCase> formatCases()
{
    auto none = [](PrintfArgs&) {};
    return {
        {"IntVector", "%v4d",
         [](PrintfArgs& a) {
             a.addVector<int32_t>({1, 2, 3, 4});
         },
         "1,2,3,4", -2},
        {"PercentConsumesNothing", "%d%%%-5%%d",
         [](PrintfArgs& a)
         {
             // Two records serve four specifications: %d takes 7, %% and %-5% each print a percent
             // sign without taking a record, and the last %d takes 8.
             a.add<int32_t>(7);
             a.add<int32_t>(8);
         },
         "7%%8", -2},
        {"LonePercentAtEnd", "abc%", none, "abc", 3},
        {"UnfinishedSpecificationAtEnd", "ab%-5", none, "ab", 2},
        {"UnfinishedVectorAtEnd", "ab%v", none, "ab", 2},
        {"CharLengthSigned", "%hhd", [](PrintfArgs& a) { a.add<int32_t>(511); }, "-1", -2},
        {"CharLengthUnsigned", "%hhu", [](PrintfArgs& a) { a.add<int32_t>(511); }, "255", -2},
        {"SizeLengthZeroExtends", "%zd", [](PrintfArgs& a) { a.add<int32_t>(-5); }, "4294967291",
         -2},
        {"PtrdiffLengthSignExtends", "%tu", [](PrintfArgs& a) { a.add<int32_t>(-5); },
         "18446744073709551611", -2},
        {"LongSigned", "%ld", [](PrintfArgs& a) { a.add<int64_t>(-7); }, "-7", -2},
        {"LongUnsigned", "%lu", [](PrintfArgs& a) { a.add<int64_t>(-1); }, "18446744073709551615",
         -2},
        {"ShortVector", "%v2hd",
         [](PrintfArgs& a) {
             a.addVector<int16_t>({-1, 2});
         },
         "-1,2", -2},
        {"FlagsWidthPrecision", "%+d|%05d|%-4d|%#o|%x|%.3d",
         [](PrintfArgs& a)
         {
             // One record per specification, in order: 5 gives +5, 42 gives 00042, 7 is padded on
             // the right, 8 gives 010, 255 gives ff and 9 gives 009.
             for (int32_t v : {5, 42, 7, 8, 255, 9})
                 a.add<int32_t>(v);
         },
         "+5|00042|7   |010|ff|009", -2},
        {"NullStringPadded", "%8s", [](PrintfArgs& a) { a.add<uint64_t>(0); }, "  (null)", 8},
        {"StringWithPrecision", "%.3s|%s",
         [](PrintfArgs& a)
         {
             a.addString(HELLO);
             a.addString(HELLO);
         },
         "hel|hello", -2},
        {"Width1023", "%1023d", [](PrintfArgs& a) { a.add<int32_t>(1); },
         std::string(1022, ' ') + "1", 1023},
        {"Width1024Fails", "x%1024d", [](PrintfArgs& a) { a.add<int32_t>(1); }, "x", -1},
        {"WidthDigitsOverLimitFail", "x%214748364d", [](PrintfArgs& a) { a.add<int32_t>(1); }, "x",
         -1},
        {"PrecisionOver1023Fails", "x%.2000d", [](PrintfArgs& a) { a.add<int32_t>(1); }, "x", -1},
        // The exact value of the double nearest 1/3 has 54 significant
        // digits; any larger precision prints the same text, without the
        // host formatting two billion digits first.
        {"HugeGeneralPrecisionPrintsTheExactValue", "%.*g",
         [](PrintfArgs& a) { a.add<int32_t>(2147483647).add<double>(1.0 / 3); },
         "0.333333333333333314829616256247390992939472198486328125", -2},
        {"HugeGeneralPrecisionWithTrailingZerosFails", "x%#.214748363G",
         [](PrintfArgs& a) { a.add<double>(1.0 / 3); }, "x", -1},
        {"HugeStringPrecisionPrintsTheString", "%.214748363s",
         [](PrintfArgs& a) { a.addString(HELLO); }, "hello", -2},
        {"UnknownConversionPrintsNothing", "a%bc", none, "ac", 2},
        {"TwoDoublesIn32Bytes", "%f %f",
         [](PrintfArgs& a)
         {
             // After the 4-byte size word, the first header is at 4 and its value at 8 to 16; the
             // second header is at 16 and its value at 24 to 32. The last value thus ends exactly
             // at the buffer's end.
             a.add<double>(1.5);
             a.add<double>(2.5);
         },
         "1.500000 2.500000", -2},
        {"FloatAndHalf", "%f|%.2f",
         [](PrintfArgs& a)
         {
             // Both values use an f conversion, so their widths, 4 and 2 bytes, have to come from
             // the record headers.
             a.add<float>(0.25f);
             a.add<uint16_t>(0x3E00); // 1.5 as half
         },
         "0.250000|1.50", -2},
        {"Character", "%c%c", [](PrintfArgs& a) { a.add<int8_t>('O').add<int8_t>('K'); }, "OK", -2},
        {"StarWidthIsARecord", "[%*d][%*d]",
         [](PrintfArgs& a)
         {
             // A star takes its own record ahead of the value. A width of 5 pads 42 on the left; a
             // width of -4 means left-justified in 4 columns.
             a.add<int32_t>(5).add<int32_t>(42);
             a.add<int32_t>(-4).add<int32_t>(7);
         },
         "[   42][7   ]", -2},
        {"StarPrecisionIsARecord", "%.*f",
         [](PrintfArgs& a) { a.add<int32_t>(1).add<double>(2.25); }, "2.2", -2},
        {"StarWithNothingLeft", "[%*d]", none, "[0]", -2},
        {"ThreeVectorSkipsRoomOfFour", "%v3d|%d",
         [](PrintfArgs& a)
         {
             // The vector's value occupies bytes 8 to 24, including one unused element. A reader
             // that stepped over only three elements would look for the next header at 20 and miss
             // the 9.
             a.addVector<int32_t>({1, 2, 3});
             a.add<int32_t>(9);
         },
         "1,2,3|9", -2},
        {"ZeroVectorCount", "[%v0d]",
         [](PrintfArgs& a) {
             // A count of zero prints no elements although the record holds two.
             a.addVector<int32_t>({1, 2});
         },
         "[]", -2},
        {"VectorCount99ReadsZerosPastTheEnd", "%v99d",
         [](PrintfArgs& a) {
             a.addVector<int32_t>({1, 2, 3, 4});
         },
         []
         {
             // Four elements come from the record and the other 95 read as zero, so the expected
             // text is built by a loop.
             std::string s = "1,2,3,4";
             for (int i = 4; i < 99; ++i)
                 s += ",0";
             return s;
         }(),
         -2},
        {"MissingArguments", "%d|%f|%s|%p", none, "0|0.000000||(nil)", -2},
        {"PercentNWritesNothing", "a%nb", [](PrintfArgs& a) { a.add<uint64_t>(0); }, "ab", -2},
        {"StringElementOfWrongSizeNotFollowed", "[%s]|%d",
         [](PrintfArgs& a)
         {
             // An element of 4 bytes cannot hold a 64-bit address, so %s prints nothing. The
             // record is still used up, as the following %d prints 6.
             a.add<uint32_t>(0x1234); // not an address
             a.add<int32_t>(6);
         },
         "[]|6", -2},
        {"WideStringLengthDropped", "%ls", [](PrintfArgs& a) { a.addString(HELLO); }, "hello", -2},
        {"LongDoubleLengthDropped", "%Lf|%lf",
         [](PrintfArgs& a)
         {
             // Both values are packed as 8-byte doubles, so %Lf must read the same size as %lf.
             a.add<double>(1.5);
             a.add<double>(2.5);
         },
         "1.500000|2.500000", -2},
        {"PointerLengthDropped", "%lp", [](PrintfArgs& a) { a.add<uint64_t>(0x10); }, "0x10", -2},
        {"LongCharLengthDropped", "%lc", [](PrintfArgs& a) { a.add<int8_t>('z'); }, "z", -2},
        {"IntegerLongDoubleLengthReadsInt", "%Ld", [](PrintfArgs& a) { a.add<int32_t>(-3); }, "-3",
         -2},
        {"HalfVector", "%v2hlf",
         [](PrintfArgs& a) {
             // These are half-precision bit patterns: 0x3C00 is 1 and 0xC000 is -2.
             a.addVector<uint16_t>({0x3C00, 0xC000});
         },
         "1.000000,-2.000000", -2},
    };
}

TEST(Printf, FormatTable)
{
    for (const FormatCase& c : formatCases())
    {
        SCOPED_TRACE(c.name);
        PrintfArgs args;
        c.pack(args);
        int result;
        // This call also sets result, so it has to come before the check of the return value.
        EXPECT_EQ(formatted(c.format, args, result), c.expected);
        // A row can use -2 as its marker because the failing rows expect -1 and the others a
        // length. Failing rows still compare the text written before the bad specification, such
        // as the x of x%1024d.
        EXPECT_EQ(result, c.result == -2 ? int(c.expected.size()) : c.result);
    }
}

TEST(Printf, NullFormatFailsAndTerminatesDestination)
{
    PrintfArgs args;
    // Non-empty at the start, so the terminator found below must have been written by the call.
    char text[8] = "garbage";
    EXPECT_EQ(__opencl_snprintf(text, sizeof(text), nullptr, args.data()), -1);
    EXPECT_EQ(text[0], '\0');
}

TEST(Printf, MissingBufferReadsNoArguments)
{
    char text[32];
    // Without a buffer, numbers read as zero and the string as empty, giving 1 + 1 + 0 + 1 + 3 = 6
    // characters.
    EXPECT_EQ(__opencl_snprintf(text, sizeof(text), "%d|%s|%v2d", nullptr), 6);
    EXPECT_STREQ(text, "0||0,0");
}

TEST(Printf, SnprintfTruncatesAndCountsEverything)
{
    PrintfArgs args;
    args.add<int32_t>(1);
    char text[16];
    std::memset(text, '#', sizeof(text));
    // The full text is 19 spaces and a 1, so the result is 20. A capacity of 8 keeps 7 spaces plus
    // the terminator, and the byte after them must remain a #.
    EXPECT_EQ(__opencl_snprintf(text, 8, "%20d", args.data()), 20);
    EXPECT_EQ(std::string(text), std::string(7, ' '));
    EXPECT_EQ(text[8], '#');
}

TEST(Printf, SnprintfWithCapacityZeroWritesNothing)
{
    PrintfArgs args;
    args.add<int32_t>(1);
    char text[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(__opencl_snprintf(text, 0, "%20d", args.data()), 20);
    // With no capacity, even the terminator that a null format normally leaves must not be
    // written.
    EXPECT_EQ(__opencl_snprintf(text, 0, nullptr, args.data()), -1);
    for (char c : text)
        EXPECT_EQ(c, '#');
}

TEST(Printf, HostFormatHoldsOneConversion)
{
    char format[128];
    // The z length is written as ll, which implies that the value is passed on as a 64-bit
    // integer.
    ASSERT_EQ(build_format_string(format, sizeof(format),
                                  FORMAT_FLAG_ZERO | FORMAT_FLAG_MINUS | FORMAT_FLAG_SPACE, 12, 3,
                                  LengthModifier::z, 'd'),
              0);
    EXPECT_STREQ(format, "%- 012.3lld");
    // A width of 0 and a precision of -1 mean that neither is given, and the hl length leaves no
    // trace in the host format.
    ASSERT_EQ(build_format_string(format, sizeof(format), 0, 0, -1, LengthModifier::hl, 'x'), 0);
    EXPECT_STREQ(format, "%x");
    // The format %1000d needs 7 bytes with its terminator, so a 4-byte destination must be
    // refused.
    EXPECT_EQ(build_format_string(format, 4, 0, 1000, -1, LengthModifier::None, 'd'), -1);
}

// The output as it is; the result is OpenCL C's: 0 on success, -1 when the
// call fails (here, a format without a buffer).
TEST(Printf, WritesToStandardOutput)
{
    ChildResult child = runInChild(
        []
        {
            PrintfArgs args;
            args.add<int32_t>(3).addString("x");
            int result = __opencl_printf("n=%d s=%s\n", args.data());
            // Results are printed to the same stream as the output under test, so one comparison
            // checks both and their order.
            printf("result=%d\n", result);
            result = __opencl_printf(nullptr, args.data());
            printf("result=%d\n", result);
            // An empty format is a success, unlike a null one.
            PrintfArgs none;
            result = __opencl_printf("", none.data());
            printf("result=%d\n", result);
        });
    EXPECT_EQ(child.out, "n=3 s=x\nresult=0\nresult=-1\nresult=0\n");
}

// Each thread prints lines made of its own letter and number, so a line mixing two calls has the
// wrong length or content.
TEST(Printf, ConcurrentCallsNeverInterleave)
{
    constexpr int THREADS = 4;
    constexpr int CALLS = 200;
    ChildResult child = runInChild(
        []
        {
            std::vector<std::thread> threads;
            for (int t = 0; t < THREADS; ++t)
                threads.emplace_back(
                    [t]
                    {
                        std::string line(60, char('a' + t));
                        for (int i = 0; i < CALLS; ++i)
                        {
                            PrintfArgs args;
                            // The buffer holds only the address of the text, and line outlives the
                            // call.
                            args.addString(line.c_str()).addVector<int32_t>({t, t, t, t});
                            __opencl_printf("<%s|%v4d>\n", args.data());
                        }
                    });
            for (std::thread& thread : threads)
                thread.join();
        });
    // If the child crashed, its output could be cut short, so the lines are not worth checking.
    ASSERT_TRUE(WIFEXITED(child.status));
    std::istringstream lines(child.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line))
    {
        ++count;
        // The length is 1 + 60 + 1 + 7 + 1 = 70: the brackets, the letters, the bar and four
        // digits with three commas.
        ASSERT_EQ(line.size(), 70u) << line;
        char letter = line[1];
        // Recovers the thread number from the letter: c means 2, so the vector must read 2,2,2,2.
        int t = letter - 'a';
        EXPECT_EQ(line, "<" + std::string(60, letter) + "|" + std::to_string(t) + "," +
                            std::to_string(t) + "," + std::to_string(t) + "," + std::to_string(t) +
                            ">");
    }
    // All 800 lines must arrive, so lost output fails the test as well as mixed output.
    EXPECT_EQ(count, THREADS * CALLS);
}

} // namespace
