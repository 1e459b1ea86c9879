#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// Switches LC_NUMERIC to a locale whose decimal point is a comma for the scope of a test:
// an installed one when there is one, else one compiled into a temporary folder with
// localedef. isActive() is false when neither works.
class DecimalCommaLocale
{
public:
    DecimalCommaLocale() : previous(std::setlocale(LC_NUMERIC, nullptr))
    {
        for (const char* name :
             { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "it_IT.UTF-8" })
            if (select(name))
                return;
        compileIntoTemporaryFolder();
    }

    ~DecimalCommaLocale()
    {
        std::setlocale(LC_NUMERIC, previous.c_str());
        if (!folder.empty())
        {
            if (hadLocPath)
                setenv("LOCPATH", previousLocPath.c_str(), 1);
            else
                unsetenv("LOCPATH");
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }

    bool isActive() const noexcept { return active; }

private:
    bool select(const char* name)
    {
        active = std::setlocale(LC_NUMERIC, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
        if (!active)
            std::setlocale(LC_NUMERIC, previous.c_str());
        return active;
    }

    void compileIntoTemporaryFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/decimal-comma-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        folder = pattern;

        const std::string definition = folder + "/comma.def";
        std::ofstream(definition) << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                                     "grouping 3;3\nEND LC_NUMERIC\n";
        // localedef warns about the categories left out and still writes the locale.
        const std::string command =
            "localedef -c -f UTF-8 -i '" + definition + "' '" + folder + "/comma.UTF-8' > /dev/null 2>&1";
        if (std::system(command.c_str()) == -1)
            return;

        const char* locPath = std::getenv("LOCPATH");
        hadLocPath = locPath != nullptr;
        previousLocPath = hadLocPath ? locPath : "";
        setenv("LOCPATH", folder.c_str(), 1);
        select("comma.UTF-8");
    }

    std::string previous;
    std::string folder;
    std::string previousLocPath;
    bool hadLocPath = false;
    bool active = false;
};
