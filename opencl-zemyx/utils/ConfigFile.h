#pragma once

#include <map>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::Utils
{

/// Reads an environment variable with secure_getenv, so a set-user-id or
/// set-capability process sees none. When it exists, value receives its text
/// (possibly empty) and the result is true; otherwise value is cleared.
bool getEnvVar(std::string& value, const std::string& name);

/// True in a set-user-id or set-capability process (AT_SECURE): environment
/// overrides and the working-directory configuration file are then ignored.
bool IsSecureExecution();

/// The key/value configuration read from "cl.cfg": `key = value` lines, a
/// comment mark anywhere, values continued on following lines that hold no
/// separator, reading ends at the first line containing the end marker. Every
/// lookup asks the environment first. Filled once by the constructor and
/// immutable afterwards, so lookups need no lock and do no file I/O.
class ConfigFile
{
public:
    /// Reads fileName (relative to the working directory, then in the
    /// library's directory); a missing file leaves the map empty.
    explicit ConfigFile(const std::string& fileName, const std::string& separator = "=",
                        const std::string& comment = "#",
                        const std::string& endMarker = "EndConfigFile");

    /// An empty configuration: every lookup sees the environment only.
    ConfigFile();

    /// Parses the file into config's map. Returns 0, or CL_ERR_FILE_NOT_EXISTS
    /// when it can be opened in neither place.
    static int ReadFile(const std::string& fileName, ConfigFile& config);

    /// Removes blank, line feed, tab, vertical tab, carriage return and form
    /// feed at both ends, in place.
    static void trim(std::string& text);

    /// Splits a list value at ',', ';' and '|', appends the trimmed non-empty
    /// pieces and returns the vector's size.
    static unsigned tokenize(const std::string& text, std::vector<std::string>& pieces);

    /// Converts a value: booleans are false only for "", "0", "N", "F", "NO",
    /// "NONE", "FALSE" (any case); integers take 0x and leading-0 prefixes and
    /// convert a text holding no number to 0.
    template <class T> static T ConvertStringToType(const std::string& text);

    /// The key's value from the environment (when allowEnv is set), else from
    /// the file, else defaultValue.
    template <class T>
    T Read(const std::string& key, const T& defaultValue, bool allowEnv = true) const
    {
        std::string text;
        if (allowEnv && getEnvVar(text, key))
            return ConvertStringToType<T>(text);
        auto it = m_contents.find(key);
        if (it == m_contents.end())
            return defaultValue;
        return ConvertStringToType<T>(it->second);
    }

    /// Environment first, then the file; on success dest receives the
    /// converted text and the result is true, else dest is untouched.
    template <class T> bool ReadInto(T& dest, const std::string& key) const
    {
        std::string text;
        if (!getEnvVar(text, key))
        {
            auto it = m_contents.find(key);
            if (it == m_contents.end())
                return false;
            text = it->second;
        }
        dest = ConvertStringToType<T>(text);
        return true;
    }

private:
    std::map<std::string, std::string> m_contents;
    std::string m_separator;
    std::string m_comment;
    std::string m_endMarker;
};

template <> bool ConfigFile::ConvertStringToType<bool>(const std::string& text);
template <> int ConfigFile::ConvertStringToType<int>(const std::string& text);
template <> unsigned int ConfigFile::ConvertStringToType<unsigned int>(const std::string& text);
template <> long ConfigFile::ConvertStringToType<long>(const std::string& text);
template <> unsigned long ConfigFile::ConvertStringToType<unsigned long>(const std::string& text);
template <> long long ConfigFile::ConvertStringToType<long long>(const std::string& text);
template <>
unsigned long long ConfigFile::ConvertStringToType<unsigned long long>(const std::string& text);
template <> std::string ConfigFile::ConvertStringToType<std::string>(const std::string& text);

} // namespace Zemyx::OpenCL::Utils

/// The configuration file name, "cl.cfg".
std::string GetConfigFilePath();

/// The directory of the library's own file, with its trailing "/" (empty when
/// it cannot be found). The arguments do not change the result: the library
/// directory is never overridden.
std::string getModuleDirOrOverrideFromEnvOrFallback(const std::string& fileName,
                                                    const std::string& fallbackDir,
                                                    const std::string& envName);
