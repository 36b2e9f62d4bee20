#include "ConfigFile.h"

#include "ClErrorCodes.h"
#include "SystemInfo.h"

#include <sys/auxv.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Zemyx::OpenCL::Utils
{

namespace
{

constexpr const char* kWhiteSpace = " \n\t\v\r\f";

template <class T> T ExtractNumber(const std::string& text)
{
    std::istringstream stream(text);
    // With the base field cleared, 0x selects hexadecimal and a leading 0
    // octal. A failed extraction leaves 0 (or the clamped value on overflow).
    stream.unsetf(std::ios::basefield);
    T value{};
    stream >> value;
    return value;
}

} // namespace

bool getEnvVar(std::string& value, const std::string& name)
{
    const char* text = secure_getenv(name.c_str());
    if (text == nullptr)
    {
        value.clear();
        return false;
    }
    value = text;
    return true;
}

bool IsSecureExecution()
{
    return getauxval(AT_SECURE) != 0;
}

ConfigFile::ConfigFile() : m_separator("="), m_comment("#"), m_endMarker("EndConfigFile") {}

ConfigFile::ConfigFile(const std::string& fileName, const std::string& separator,
                       const std::string& comment, const std::string& endMarker)
    : m_separator(separator), m_comment(comment), m_endMarker(endMarker)
{
    // A missing file is not an error: every key falls back to the environment.
    (void)ReadFile(fileName, *this);
}

void ConfigFile::trim(std::string& text)
{
    size_t last = text.find_last_not_of(kWhiteSpace);
    if (last == std::string::npos)
    {
        text.clear();
        return;
    }
    text.erase(last + 1);
    text.erase(0, text.find_first_not_of(kWhiteSpace));
}

unsigned ConfigFile::tokenize(const std::string& text, std::vector<std::string>& pieces)
{
    // The appended NUL ends the last piece.
    const std::string delimiters(",;|\0", 4);
    std::string terminated = text;
    terminated.push_back('\0');
    size_t start = 0;
    while (start < terminated.size())
    {
        size_t end = terminated.find_first_of(delimiters, start);
        if (end > start)
        {
            std::string piece = terminated.substr(start, end - start);
            trim(piece);
            pieces.push_back(std::move(piece));
        }
        start = end + 1;
    }
    return static_cast<unsigned>(pieces.size());
}

int ConfigFile::ReadFile(const std::string& fileName, ConfigFile& config)
{
    std::ifstream in;
    // A privileged process must not take its configuration from wherever it
    // was started.
    const bool relative = fileName.empty() || fileName[0] != '/';
    if (!(relative && IsSecureExecution()))
        in.open(fileName);
    if (!in.is_open())
    {
        std::string dir = getModuleDirOrOverrideFromEnvOrFallback(fileName, "", "");
        if (!dir.empty())
        {
            if (dir.back() != '/')
                dir.push_back('/');
            in.open(dir + fileName);
        }
    }
    if (!in.is_open())
        return CL_ERR_FILE_NOT_EXISTS;

    const std::string& sep = config.m_separator;
    const std::string& comment = config.m_comment;
    const std::string& endMarker = config.m_endMarker;
    auto cutComment = [&comment](std::string& line)
    {
        size_t pos = line.find(comment);
        if (pos != std::string::npos)
            line.erase(pos);
    };

    // A line read while collecting a continued value that starts a new entry
    // (or ends the file) waits here to be handled as the next line.
    std::string lookAhead;
    bool haveLookAhead = false;
    while (haveLookAhead || !in.fail())
    {
        std::string line;
        if (haveLookAhead)
        {
            line = std::move(lookAhead);
            haveLookAhead = false;
        }
        else if (!std::getline(in, line))
        {
            break;
        }

        cutComment(line);
        if (line.find(endMarker) != std::string::npos)
            return 0;
        size_t sepPos = line.find(sep);
        if (sepPos == std::string::npos)
            continue;
        std::string key = line.substr(0, sepPos);
        trim(key);
        std::string value = line.substr(sepPos + sep.size());

        std::string next;
        while (std::getline(in, next))
        {
            std::string trimmed = next;
            trim(trimmed);
            if (trimmed.empty())
                continue;
            cutComment(next);
            if (next.find(sep) != std::string::npos || next.find(endMarker) != std::string::npos)
            {
                lookAhead = std::move(next);
                haveLookAhead = true;
                break;
            }
            trimmed = next;
            trim(trimmed);
            if (!trimmed.empty())
                value.push_back('\n');
            value += next;
        }

        trim(value);
        config.m_contents[key] = std::move(value);
    }
    return 0;
}

template <> bool ConfigFile::ConvertStringToType<bool>(const std::string& text)
{
    if (text.empty())
        return false;
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return !(upper == "0" || upper == "N" || upper == "F" || upper == "NO" || upper == "NONE" ||
             upper == "FALSE");
}

template <> int ConfigFile::ConvertStringToType<int>(const std::string& text)
{
    return ExtractNumber<int>(text);
}

template <> unsigned int ConfigFile::ConvertStringToType<unsigned int>(const std::string& text)
{
    return ExtractNumber<unsigned int>(text);
}

template <> long ConfigFile::ConvertStringToType<long>(const std::string& text)
{
    return ExtractNumber<long>(text);
}

template <> unsigned long ConfigFile::ConvertStringToType<unsigned long>(const std::string& text)
{
    return ExtractNumber<unsigned long>(text);
}

template <> long long ConfigFile::ConvertStringToType<long long>(const std::string& text)
{
    return ExtractNumber<long long>(text);
}

template <>
unsigned long long ConfigFile::ConvertStringToType<unsigned long long>(const std::string& text)
{
    return ExtractNumber<unsigned long long>(text);
}

template <> std::string ConfigFile::ConvertStringToType<std::string>(const std::string& text)
{
    return text;
}

} // namespace Zemyx::OpenCL::Utils

std::string GetConfigFilePath()
{
    return "cl.cfg";
}

std::string getModuleDirOrOverrideFromEnvOrFallback(const std::string& fileName,
                                                    const std::string& fallbackDir,
                                                    const std::string& envName)
{
    // The library's file does not move while it is loaded, and finding it
    // reads the whole process map: every configuration object asks, so the
    // answer is found once. Never destroyed: builds other threads run while
    // the process exits ask after the exit destructors ran.
    static const std::string* const directory = [] {
        char buffer[4096] = {};
        Zemyx::OpenCL::Utils::GetModuleDirectoryImp(
            reinterpret_cast<const void*>(&getModuleDirOrOverrideFromEnvOrFallback), buffer,
            sizeof(buffer));
        buffer[sizeof(buffer) - 1] = '\0';
        return new std::string(buffer);
    }();
    return *directory;
}
