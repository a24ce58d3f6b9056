#include "MountEntry.h"
#include "Stat.h"
#include "StrTokenizer.h"
#include "filesystem.h"
#include "manifestsignature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using namespace std::string_literals;
using S = StdString;

// A row is {expression, what it gave, what it should give}. The rows of a
// braced list run in order, so a row may build on the ones above it.
using Row = std::tuple<std::string, std::string, std::string>;
#define ROW(expr, want) (Row{#expr, Show(expr), want})

std::string Show(const std::string& text)
{
    return text;
}
template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>> std::string Show(N n)
{
    return std::to_string(n);
}

void Check(const std::vector<Row>& rows)
{
    for (const auto& [expression, got, want] : rows) {
        EXPECT_EQ(got, want) << expression;
    }
}

const char8* const none = nullptr;
char8* const mutableNone = nullptr;
const std::string kNul = "abc\0def"s;

// kNul as a StdString; a copy of it keeps three characters.
StdString Nul()
{
    StdString text;
    text.assign(kNul);
    return text;
}

TEST(StdString, CopiesEndAtTheFirstNulAndNullIsEmpty)
{
    const StdString nul = Nul();
    StdString text("path"), cut = Nul(), five("5");
    StdString &same = text, &sameCut = cut;
    Check({ROW(nul, kNul), ROW(S(nul), "abc"), ROW(nul + 'x', "abcx"), ROW(nul + nul, "abcabc"),
           ROW(S("<") += nul, "<abc"), ROW(S("x") = nul, "abc"), ROW(nul.Left(7), "abc"),
           ROW(nul.Right(3), "def"), ROW(S('\0'), "\0"s), ROW(S("x") = '\0', "\0"s),
           ROW(S("abc") + '\0', "abc\0"s)});
    Check({ROW(S(none), ""), ROW(S(mutableNone), ""), ROW(S("abc") += none, "abc"),
           ROW(S("abc") += mutableNone, "abc"), ROW(S("abc") + none, "abc"),
           ROW(S("abc") = none, ""), ROW(S("abc") = mutableNone, ""), ROW(text = same, "path"),
           ROW(text += same, "pathpath"), ROW(text = text.c_str() + 4, "path"),
           ROW(cut = sameCut, "abc"), ROW(S("a").IsEmpty(), "0"), ROW((text.Empty(), text), "")});
    // The number conversions must not take over the text operators.
    Check({ROW(S("10") != S("010"), "1"), ROW(S("010") < S("10"), "1"), ROW(S("010") == "10", "0"),
           ROW(five + "x", "5x"), ROW(five + five, "55"), ROW(five + '!', "5!"), ROW(five, "5"),
           ROW((std::ostringstream() << S(" Yes ")).str(), " Yes ")});
}

TEST(StdString, FindsAndCutsWithClampedPositions)
{
    const StdString text("abcabc"), abc("abc");
    Check({ROW(text.Find('z'), "-1"), ROW(text.Find('c'), "2"), ROW(text.Find("bc"), "1"),
           ROW(text.Find(S("bc")), "1"), ROW(text.Find(none), "0"), ROW(abc.Find('c', -1), "-1"),
           ROW(text.Find("c", -1), "-1"), ROW(text.Find('b', 2), "4"), ROW(text.Find("bc", 2), "4"),
           ROW(text.Find("a", INT_MAX), "-1"), ROW(S("abx").Find(Nul()), "-1"),
           ROW(text.ReverseFind('c'), "5"), ROW(text.ReverseFind('z'), "-1")});
    Check({ROW(text.ReverseFind("ab", S::npos), "3"), ROW(text.ReverseFind("ab", 2), "0"),
           ROW(text.ReverseFind(none, 99), "6"), ROW(abc.Left(-5), ""), ROW(abc.Left(2), "ab"),
           ROW(abc.Left(99), "abc"), ROW(abc.Right(-1), ""), ROW(abc.Right(2), "bc"),
           ROW(abc.Right(99), "abc"), ROW(abc.Mid(1, 99), "bc"), ROW(abc.Mid(1, -1), "")});
    Check({ROW(abc.Mid(3, 1), ""), ROW(abc.Mid(4, 1), ""), ROW(abc.Mid(-2, 2), "ab"),
           ROW(abc.Mid(INT_MAX, INT_MAX), ""), ROW(abc.Mid(-1), "abc"),
           ROW(abc.Mid(INT_MIN), "abc"), ROW(abc.Mid(1), "bc"), ROW(abc.Mid(99), "")});
}

TEST(StdString, TrimsFoldsAndCompares)
{
    Check({ROW(S(" \t\r\n").Trim(), ""), ROW(S("\fa\v").Trim(), "\fa\v"),
           ROW(S("\t a b \r\n").Trim(), "a b"), ROW(S(" \ta ").TrimLeft(), "a "),
           ROW(S(" a\t\n").TrimRight(), " a"), ROW(S("00120").TrimLeft('0'), "120"),
           ROW(S("00120").TrimRight('0'), "0012"), ROW(S("/-/x/-").TrimLeft("-/"), "x/-"),
           ROW(S("/-/x/-").TrimRight("/-"), "/-/x"), ROW(S("xxx").TrimRight('x'), "")});
    Check({ROW(S("abc").TrimLeft(none).TrimRight(none), "abc"),
           ROW(S("aB1-\xe4z").ToUpper(), "AB1-\xe4Z"), ROW(S("aB1-\xe4Z").ToLower(), "ab1-\xe4z"),
           ROW(S("  MiXeD\r\n").Normalize(), "mixed"), ROW(S("abc").MakeReverse(), "cba"),
           ROW(S("abc").Compare("abc"), "0"), ROW(S("abc").Compare("abd") < 0, "1"),
           ROW(S("abc").Compare(none) > 0, "1"), ROW(S("abc").CompareNoCase("ABC"), "0"),
           ROW(S("ABC").CompareNoCase("abd") < 0, "1"), ROW(S().CompareNoCase(none), "0"),
           ROW(Nul().CompareNoCase("ABC"), "0")});
}

TEST(StdString, EditsClampPositionsAndWorkLeftToRight)
{
    // "COUNT:TEXT" after an edit; the text is read once the edit has run.
    const auto Edited = [](const StdString& text, ssize_t n) { return Show(n) + ":" + text; };
    StdString t, u("aba"), buffer("ab"), format("old content");
    const std::string longText(5000, 'q');
    Check({ROW(Edited(t, t.Insert(10, 'x')), "1:x"), ROW(Edited(t, t.Insert(0, "ab")), "3:abx"),
           ROW(Edited(t, t.Insert(1, 'y')), "4:aybx"), ROW(Edited(t, t.Insert(-1, "z")), "5:aybxz"),
           ROW(Edited(t, t.Insert(0, none)), "5:aybxz"),
           ROW(Edited(t, t.Insert(0, '\0')), "6:\0aybxz"s),
           ROW(Edited(t, t.Delete(-3, 1)), "5:aybxz"), ROW(Edited(t, t.Delete(4, 9)), "4:aybx"),
           ROW(Edited(t, t.Delete(4, 1)), "4:aybx"), ROW(Edited(t, t.Delete(2, -1)), "2:ay")});
    Check({ROW(Edited(u, u.Replace("a", "aa")), "2:aabaa"),
           ROW(Edited(u, u.Replace("", "x")), "0:aabaa"),
           ROW(Edited(u, u.Replace(none, "x")), "0:aabaa"),
           ROW(Edited(u, u.Replace("aa", "b")), "2:bbb"),
           ROW(Edited(u, u.Replace('b', 'b')), "3:bbb"), ROW(Edited(u, u.Replace("b", none)), "3:"),
           ROW((u = "a.b.c", Edited(u, u.Replace('.', '/'))), "2:a/b/c"),
           ROW(S("hello").Remove('l'), "heo"), ROW(Nul().Remove('z'), kNul),
           ROW(Nul().Remove('\0'), "abcdef"), ROW(Nul().Remove('c'), "ab")});
    Check({ROW((buffer.GetBuffer(5)[2] = 'c', buffer), "abc\0\0"s),
           ROW((buffer.ReleaseBuffer(-1), buffer), "abc"),
           ROW((buffer.GetBuffer(1), buffer), "abc"), ROW((buffer.ReleaseBuffer(1), buffer), "a"),
           ROW(S().GetBuffer(0), ""), ROW((format.Format("%s=%d", "size", 42), format), "size=42"),
           ROW((format.Format("%s/%s", format.c_str(), "x"), format), "size=42/x"),
           ROW((format.Format("<%s>", longText.c_str()), format), "<" + longText + ">"),
           ROW((format.Format("%c", '\0'), format), "")});
}

TEST(StdString, ConvertsNumbers)
{
    const auto Int = [](StdString text) { return static_cast<int32>(text); };
    const auto Bool = [](StdString text) { return static_cast<bool>(text); };
    const auto Double = [](StdString text) {
        double value = text; // a non-const string converts without a cast
        return value;
    };
    StdString padded("  42 "), hex("0X1F"), yes(" Yes\r\n"), any("previous");
    const StdString real("3.5abc"), noNumber("abc");
    Check({ROW(static_cast<int32>(padded), "42"), ROW(padded, "42"),
           ROW(static_cast<int32>(hex), "31"), ROW(hex, "0x1f"), ROW(Int("-7"), "-7"),
           ROW(Int("ff"), "0"), ROW(Int("0xffffffff"), "-1"), ROW(Int(""), "0"),
           ROW(Int("12abc"), "12"), ROW(static_cast<bool>(yes), "1"), ROW(yes, "yes"),
           ROW(Bool("TRUE"), "1"), ROW(Bool("on"), "1"), ROW(Bool("\t1 "), "1"),
           ROW(Bool("2"), "0"), ROW(Bool("truey"), "0"), ROW(Bool("off"), "0")});
    Check({ROW(static_cast<double>(real), "3.500000"),
           ROW(static_cast<double>(noNumber), "0.000000"), ROW(Double("-2.25"), "-2.250000"),
           ROW(any.IntToString(-12), "-12"), ROW(any.IntToString(INT32_MIN), "-2147483648"),
           ROW(any.DoubleToString(0.1), "0.1"), ROW(any.DoubleToString(1e6), "1e+06")});
}

std::string Split(const StdString& input, const StdString& delimiter)
{
    StrTokenizer tokenizer(input, delimiter);
    std::string joined;
    for (ssize_t index = 0; index < tokenizer.GetSize(); ++index) {
        joined += (index == 0 ? "" : "|") + tokenizer[index];
    }
    return joined;
}

template <typename T> T At(const StrTokenizer& tokenizer, ssize_t index, T value = T(1))
{
    tokenizer.GetAt(index, value);
    return value;
}

TEST(StrTokenizer, SplitsAtEveryWholeDelimiterAndJoinsClampedRuns)
{
    StrTokenizer abc("a,b,c", ","), gaps(",a,,b,", ","), later("a,b,c", ","), fresh;
    Check({ROW(Split("a,,b", ","), "a||b"), ROW(Split(",", ","), "|"), ROW(Split("abc", ""), "abc"),
           ROW(Split("a, b, c", ", "), "a|b|c"), ROW(Split("a , b", ","), "a | b"),
           ROW(Split("a,b::c", "::"), "a,b|c"), ROW(Split("aaaa", "aa"), "||"),
           ROW(Split("aaa", "aa"), "|a"), ROW(Split("", ","), ""), ROW(Split(Nul(), "c"), "ab|"),
           ROW(Split("a,b", S('\0')), "a,b"), ROW(fresh.IsEmpty(), "1"), ROW(fresh.Left(0), ""),
           ROW(abc.IsEmpty(), "0")});
    Check({ROW(abc.Left(0), "a"), ROW(abc.Left(2), "a,b,c"), ROW(abc.Left(3), ""),
           ROW(abc.Left(-1), ""), ROW(abc.Right(0), "a,b,c"), ROW(abc.Right(2), "c"),
           ROW(abc.Right(3), ""), ROW(abc.Right(-1), ""), ROW(abc.Mid(1, 1), "b"),
           ROW(abc.Mid(1, 99), "b,c"), ROW(abc.Mid(-1, 1), "a,b"), ROW(abc.Mid(-1, 99), ""),
           ROW(abc.Mid(2, 1), ""), ROW(gaps.Mid(2, 4), ",b,")});
    Check({ROW(abc[-1], ""), ROW(abc[3], ""),
           ROW((later.InitializeTokenizer("", ","), later.GetSize()), "3"),
           ROW((later.InitializeTokenizer("d", ""), later.Left(3)), "a,b,c,d"),
           ROW((later.InitializeTokenizer("x;y", ";"), later.Left(1)), "x;y")});
    const StrTokenizer t("12,-1,x,65541,0x10, 7,-2,2.5e3", ",");
    Check({ROW(At<S>(t, 0, "previous"), "12"), ROW(At<int32>(t, 0), "12"),
           ROW(At<int32>(t, 2), "0"), ROW(At<int32>(t, 4), "0"), ROW(At<int32>(t, 5), "7"),
           ROW(At<uint32>(t, 1), "4294967295"), ROW(At<uint16>(t, 3), "5"),
           ROW(At<int16>(t, 3), "5"), ROW(At<int16>(t, 6), "-2"),
           ROW(At<double>(t, 7), "2500.000000"), ROW(At<double>(t, 2), "0.000000")});
    Check({ROW(At<S>(t, 8, "previous"), ""), ROW(At<S>(t, -1, "previous"), ""),
           ROW(At<int32>(t, -1), "0"), ROW(At<uint32>(t, 8), "0"), ROW(At<int16>(t, 8), "0"),
           ROW(At<uint16>(t, -1), "0"), ROW(At<double>(t, 9), "0.000000")});
}

const std::string kAbcSums =
    "a9993e364706816aba3e25717850c26c9cd0d89d-900150983cd24fb0d6963f7d28e17f72";
const std::string kNothingSums =
    "da39a3ee5e6b4b0d3255bfef95601890afd80709-d41d8cd98f00b204e9800998ecf8427e";

std::string Sums(const std::string& text)
{
    FileSystem files;
    return files.getSHA1SUM(text) + "-" + files.getMD5SUM(text);
}

// The same content digested whole in memory.
std::string WholeSums(const std::string& content)
{
    std::string text = content.substr(0, content.find('\0'));
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text.empty() && content.find('\0') == std::string::npos ? "EMPTY" : Sums(text);
}

// Line feeds and a zero byte at, before and after multiples of `edge`.
std::string Boundaries(std::size_t edge, std::size_t zeroAt)
{
    std::string content;
    for (std::size_t i = 0; i < 3 * edge + 7; ++i) {
        const std::size_t inBlock = i % edge;
        content += (inBlock == 0 || inBlock == edge - 1) ? '\n' : static_cast<char>('a' + i % 26);
    }
    return zeroAt < content.size() ? content.replace(zeroAt, 1, 1, '\0') : content;
}

using Streaming = ::testing::TestWithParam<std::size_t>;

TEST_P(Streaming, AnyBlockSizeGivesTheTextOfTheWholeContent)
{
    std::vector<std::pair<std::string, std::string>> table = {
        {"abc\n", kAbcSums},         {"\n\na\n\nbc", kAbcSums},
        {"ab\nc\0two\0"s, kAbcSums}, {"", "EMPTY"},
        {"\n\n\n\n\n", "EMPTY"},     {"\n\n\n\n\0"s, kNothingSums},
        {"\0abc"s, kNothingSums},    {"abc\r\n", Sums("abc\r")}};
    for (std::size_t edge : {1, 2, 3, 7, 64}) {
        for (std::size_t zeroAt : {std::size_t(1000), 2 * edge, edge - 1, std::size_t(0)}) {
            table.emplace_back(Boundaries(edge, zeroAt), WholeSums(Boundaries(edge, zeroAt)));
        }
    }
    for (const auto& [content, sums] : table) {
        std::istringstream input(content), again(content);
        EXPECT_EQ(streamedCheckSums(input, GetParam()), sums) << testing::PrintToString(content);
        std::string checkSums, sha256;
        std::uint64_t length = 0;
        EXPECT_TRUE(streamedDigests(again, GetParam(), checkSums, sha256, length));
        EXPECT_EQ(checkSums + " " + std::to_string(length),
                  sums + " " + std::to_string(content.size()))
            << testing::PrintToString(content);
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, Streaming,
                         ::testing::Values(0, 1, 2, 3, 7, 64, 4096, kCheckSumBlockSize));

// Each test works in a scratch folder of its own, which is also the working directory.
class Files : public ::testing::Test
{
protected:
    void SetUp() override { fs::create_directory(m_dir), fs::current_path(m_dir); }
    void TearDown() override { fs::current_path(m_start), fs::remove_all(m_dir); }
    static std::string Write(const std::string& name, const std::string& content)
    {
        std::ofstream(name, std::ios::binary) << content;
        return name;
    }

    const fs::path m_start = fs::current_path();
    const std::string m_dir = fs::canonical(fs::temp_directory_path()).string() +
                              "/cardflash-unit-" + std::to_string(getpid());
    FileSystem m_files;
};

std::string SplitFiles(const StdString& text, const StdString& delimiters)
{
    std::string joined;
    for (const StdString& item : FileSystem().splitDelimitedString(text, delimiters)) {
        joined += "[" + item + "]";
    }
    return joined;
}

TEST_F(Files, TextsAndFileSystemHelpers)
{
    Check({ROW(Sums("abc"), kAbcSums), ROW(Sums(""), kNothingSums),
           ROW(Sums("abc\0def"s), kAbcSums), ROW(m_files.getCheckSums("abc"), kAbcSums),
           ROW(m_files.getCheckSums("a\nbc"), Sums("a\nbc")),
           ROW(m_files.getCheckSums("\0abc"s), kNothingSums),
           ROW(m_files.getCheckSums(""), "EMPTY"),
           ROW(m_files.getFileCheckSums("abc"), Sums("ERROR:CANNOT OPEN FILE")),
           ROW(m_files.getCheckSums(Write("abc", "other\ncontent\0x"s)),
               WholeSums("other\ncontent\0x"s))});
    Check({ROW(SplitFiles(",a,,b,", ","), "[][a][][b][]"),
           ROW(SplitFiles("p=q;r", "=;"), "[p][q][r]"), ROW(SplitFiles("", ","), "[]"),
           ROW(SplitFiles("a,b", ""), "[a,b]"), ROW(SplitFiles(Nul(), "d"), "[abc]"),
           ROW(m_files.openFile(Write("lf", "x\r\n\ny\0z\n"s)), "x\ry\0z"s),
           ROW(m_files.openFile("missing"), "ERROR:CANNOT OPEN FILE"),
           ROW(m_files.openFile(m_dir), ""),
           ROW(m_files.setCurrentDirectory("missing") || m_files.setCurrentDirectory("lf"), "0"),
           ROW(m_files.getCurrentDirectory(), m_dir),
           ROW((fs::create_directory("sub"), m_files.setCurrentDirectory("sub")), "1"),
           ROW(m_files.getCurrentDirectory(), m_dir + "/sub")});
}

TEST_F(Files, StringsReadAndWriteEveryByte)
{
    const std::string bytes = std::string(5000, '\xff') + "a\0b\r\nc"s;
    StdString text("previous"), name(Write("data", bytes).c_str()), empty, missing("missing/out");
    Check({ROW(text.ReadFromFile(name), Show(bytes.size())), ROW(text, bytes),
           ROW(text.WriteToFile(name), Show(bytes.size())),
           ROW((text = "short", text.WriteToFile(name)), "5"), ROW(text.ReadFromFile(name), "5"),
           ROW(text.WriteToFile(empty) + text.WriteToFile(missing), "0"),
           ROW(text.ReadFromFile(empty), "0"), ROW((text = "x", text.ReadFromFile(missing)), "0"),
           ROW(text, "")});
}

// The letters of every type query that answers true, like ls -l shows them.
std::string Kinds(Stat& status, const std::string& target)
{
    return std::string(status.isRegularFile(target) ? "-" : "") +
           (status.isDirectory(target) ? "d" : "") + (status.isBlockDevice(target) ? "b" : "") +
           (status.isCharacterDevice(target) ? "c" : "") + (status.isFifo(target) ? "p" : "") +
           (status.isSocket(target) ? "s" : "") + (status.isSymbolicLink(target) ? "l" : "");
}

TEST_F(Files, StatAnswersByKindAndShortPathsAskTheStoredOne)
{
    Write("regular", "file"), Write("abcde", "file"), fs::create_directory("abcdef");
    fs::create_directory_symlink("abcdef", "folderlink"), fs::create_symlink("missing", "dangling");
    ASSERT_EQ(mkfifo("fifo-1", 0600), 0);
    Stat status, stored(m_dir + "/abcdef"), shortStored("abcde"), copy(stored), assigned;
    assigned = stored;
    const int fd = open("regular", O_RDONLY);
    Check({ROW(Kinds(status, "regular"), "-"), ROW(Kinds(status, "abcdef"), "d"),
           ROW(Kinds(status, "/dev/null"), "c"), ROW(Kinds(status, "fifo-1"), "p"),
           ROW(Kinds(status, "folderlink"), "dl"), ROW(Kinds(status, "dangling"), "l"),
           ROW(Kinds(status, "missing") + Kinds(status, "abcde") + Kinds(shortStored, ""), ""),
           ROW(Kinds(stored, "abcde") + Kinds(copy, "") + Kinds(assigned, "x"), "ddd"),
           ROW(status.lstat("dangling"), "1"), ROW(status.stat("dangling"), "0"),
           ROW(status.fstat(0), "0"), ROW(status.fstat(fd), "1"),
           ROW((close(fd), status.fstat(fd)), "0")});
}

std::string Digests(const std::string& name)
{
    std::string checkSums, sha256;
    std::uint64_t length = 0;
    const bool read = FileSystem().getFileDigests(name, checkSums, sha256, length);
    return std::to_string(read) + " " + checkSums + " " + sha256 + " " + std::to_string(length);
}

std::string Leading(const std::string& name, std::uint64_t length)
{
    std::string sha256;
    return FileSystem().getLeadingSha256(name, length, sha256) ? sha256 : "unreadable";
}

std::string Bytes(const std::string& name, std::size_t limit)
{
    std::string content = "previous";
    return FileSystem().readFileBytes(name, limit, content) ? content : "refused" + content;
}

TEST_F(Files, WholeFileDigestsAndBoundedReads)
{
    const std::string abcSha256 =
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string file = Write("zero", "abc\0def"s);
    Check(
        {ROW(Digests(file),
             "1 " + kAbcSums +
                 " 516a5e926ce20c5f4d80f00e1a01abdf14986def6588d6abeed9fce090bc660c 7"),
         ROW(Digests("missing"), "0 " + Sums("ERROR:CANNOT OPEN FILE") + "  0"),
         ROW(Digests(m_dir).substr(0, 1), "0"), ROW(Leading(file, 3), abcSha256),
         ROW(Leading(file, 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"),
         ROW(Leading(file, 8), "unreadable"), ROW(Leading("missing", 0), "unreadable"),
         ROW(Bytes(file, 7), "abc\0def"s), ROW(Bytes(file, 6), "refused"),
         ROW(Bytes("missing", 7), "refused"), ROW(Bytes(m_dir, 7), "refused")});
}

// RFC 8032, test 1: a key pair and its signature of the empty message.
const std::string kPublicPem = "-----BEGIN PUBLIC KEY-----\n"
                               "MCowBQYDK2VwAyEA11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n"
                               "-----END PUBLIC KEY-----\n";
const std::string kPrivatePem = "-----BEGIN PRIVATE KEY-----\n"
                                "MC4CAQAwBQYDK2VwBCIEIJ1hsZ3v/VpguoRK9JLsLMREScVpezJpGXA7rAMcrn9g\n"
                                "-----END PRIVATE KEY-----\n";
const std::string kEmptyMessageSignature =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9"
    "b46bd25bf5f0595bbe24655141438e7a100b";
// The start of an RSA SubjectPublicKeyInfo: a public key, but no Ed25519 one.
const std::string kRsaPem = "-----BEGIN PUBLIC KEY-----\nMFwwDQYJKoZIhvcNAQEBBQADSwAwSAJBAA==\n"
                            "-----END PUBLIC KEY-----\n";

std::string Hex(const std::string& bytes)
{
    std::string hex;
    for (const unsigned char c : bytes) {
        hex += "0123456789abcdef"[c >> 4U];
        hex += "0123456789abcdef"[c & 15U];
    }
    return hex;
}

std::string KeyCount(const std::string& pem)
{
    std::vector<std::string> keys = {"previous"};
    return readEd25519PublicKeys(pem, keys) ? std::to_string(keys.size()) : "refused";
}

std::string Base64(const std::string& text)
{
    std::string bytes = "previous";
    return decodeBase64(text, bytes) ? bytes : "refused" + bytes;
}

TEST(ManifestSignature, OnlyWellFormedEd25519KeysVerifyAndSigningMatchesTheStandard)
{
    std::vector<std::string> keys;
    std::string seed, signature, roundTrip, unsigned_, unread;
    const bool read = readEd25519PublicKeys(kPublicPem, keys) &&
                      readEd25519PrivateKey(kPrivatePem, seed) &&
                      signEd25519(seed, "", signature) && signEd25519(seed, "manifest", roundTrip);
    ASSERT_TRUE(read);
    std::string other = signature;
    other[10] ^= 1;
    const std::string noise(32, '\1');
    Check({ROW(KeyCount(kPublicPem), "1"), ROW(KeyCount(kPublicPem + "\n\n" + kPublicPem), "2"),
           ROW(KeyCount(""), "refused"), ROW(KeyCount("garbage"), "refused"),
           ROW(KeyCount(kRsaPem), "refused"), ROW(KeyCount(kPublicPem + kRsaPem), "refused"),
           ROW(KeyCount(kPrivatePem), "refused"), ROW(KeyCount("# keys\n" + kPublicPem), "refused"),
           ROW(KeyCount(kPublicPem.substr(0, 40) + kPublicPem.substr(41)), "refused"),
           ROW(KeyCount(kPublicPem.substr(0, 90)), "refused"),
           ROW(readEd25519PrivateKey(kPublicPem, unread) || readEd25519PrivateKey("", unread), "0"),
           ROW(Base64("QUJD"), "ABC"), ROW(Base64(" Q\r\nQ = = "), "A"), ROW(Base64(""), ""),
           ROW(Base64("QQ="), "refused"), ROW(Base64("QQ=A"), "refused"),
           ROW(Base64("Q==="), "refused"), ROW(Base64("Q!=="), "refused")});
    Check({ROW(Hex(signature), kEmptyMessageSignature),
           ROW(verifyEd25519(keys[0], "", signature), "1"),
           ROW(verifyEd25519(keys[0], "manifest", roundTrip), "1"),
           ROW(verifyEd25519(keys[0], "manifesT", roundTrip), "0"),
           ROW(verifyEd25519(keys[0], "", other), "0"),
           ROW(verifyEd25519(keys[0], "", signature.substr(1)), "0"),
           ROW(verifyEd25519(keys[0] + "x", "", signature), "0"),
           ROW(anyKeyVerifies({noise, keys[0]}, "", signature), "1"),
           ROW(anyKeyVerifies({noise}, "", signature), "0"),
           ROW(anyKeyVerifies({}, "", signature), "0"),
           ROW(signEd25519(seed.substr(1), "", unsigned_), "0")});
}

TEST(MountEntry, FieldsTakeOnlyNonEmptyTextsAndCopiesKeepThem)
{
    MountEntry entry, assigned;
    const bool set = entry.setMountDevice("/dev/sda1") && entry.setMountPoint("/mnt") &&
                     entry.setFilesystemType("vfat") && !entry.setMountDevice("") &&
                     !entry.setMountPoint("") && !entry.setFilesystemType("");
    assigned = entry;
    const MountEntry copy(assigned);
    Check({ROW(set, "1"), ROW(MountEntry().getMountDevice() + MountEntry().getMountPoint(), ""),
           ROW(copy.getMountDevice() + copy.getMountPoint() + copy.getFilesystemType(),
               "/dev/sda1/mntvfat"),
           ROW(entry.setMountDeviceEntry("/missing", "") && entry.setMountDeviceEntry("", "r"),
               "1")});
}

} // namespace
