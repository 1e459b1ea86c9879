/*
 * Turns text into absolute paths and answers questions about them, creates, moves, deletes and
 * lists what they name. Each File built from text goes through one constructor, which expands a
 * leading variable, resolves relative text against the working directory and strips trailing
 * separators, so the other methods can split the path at its last separator. Disk access goes
 * through Platform or FileOutputStream, and failures come back as a Result. DirectoryIterator
 * reads one entry ahead of its caller.
 */
#include "foundation/File.h"

#include "foundation/FileOutputStream.h"
#include "foundation/Platform.h"

#include <cstring>

namespace Vantor
{
namespace
{
const String& separator()
{
    static const String text("/");
    return text;
}

bool startsAbsolute(const String& text)
{
    return !text.isNullOrEmpty() && text.toRawUTF8()[0] == '/';
}

// A variable at the start becomes its folder; an unknown or unresolvable one leaves
// the empty path rather than a path below the root.
String expandVariable(const String& text)
{
    if (text.isNullOrEmpty() || std::strncmp(text.toRawUTF8(), "${", 2) != 0)
        return text;

    // Without a closing brace the text is an ordinary path. In "${x}/a" the brace is at 3, so
    // "${x}" with its braces is looked up and "/a" is appended to the folder.
    const int64_t close = text.indexOf(String("}"));
    if (close < 0)
        return text;

    const File folder = File::getSpecialLocation(File::getSpecialLocationType(text.substring(0, close + 1)));
    if (folder.getPath().isNullOrEmpty())
        return String::getEmpty();

    return folder.getPath() + text.substring(close + 1);
}

// Makes the folder that holds file. A path that is its own parent (the root, an empty
// path) has no folder above it to make.
Result createParentDirectory(const File& file)
{
    // Calls createDirectory, which calls back here for the next level up. The climb ends at the
    // first folder that exists, or at a path that is its own parent, which would otherwise recurse
    // forever.
    const File parent = file.getParentDirectory();

    if (parent.getPath().equalsIgnoreCase(file.getPath()))
        return Result::fail(String("Cannot create parent directory"));

    return parent.createDirectory();
}

String withoutTrailingSeparators(const String& text)
{
    const char* bytes = text.toRawUTF8();
    int64_t numBytes = text.getNumBytes(false);

    // Stopping at one byte keeps the root: "/a//" becomes "/a", but "//" becomes "/".
    while (numBytes > 1 && bytes[numBytes - 1] == '/')
        --numBytes;

    return numBytes == text.getNumBytes(false) ? text : String(bytes, 0, numBytes);
}

// Gives a null String an empty C string, so that std::string and strcmp can take it. The pointer
// is for use while the String lives.
const char* raw(const String& text)
{
    return text.isNull() ? "" : text.toRawUTF8();
}
} // namespace

// Relative text comes back through this constructor: getChildFile joins it to the working
// directory and builds a File from the result, which then takes the absolute branch.
File::File(const String& text)
{
    const String expanded = expandVariable(text);

    if (expanded.isNullOrEmpty())
        path = String::getEmpty();
    else if (startsAbsolute(expanded))
        path = withoutTrailingSeparators(expanded);
    else
        path = getCurrentWorkingDirectory().getChildFile(expanded).path;
}

File File::getSpecialLocation(int type)
{
    const std::string folder = Platform::getSpecialLocationPath(type);
    return folder.empty() ? File() : File(String::fromStdString(folder));
}

int File::getSpecialLocationType(const String& variable)
{
    return variable.isNull() ? -1 : Platform::findSpecialLocation(variable.toStdString());
}

File File::getCurrentWorkingDirectory()
{
    return File(String::fromStdString(Platform::getCurrentWorkingDirectory()));
}

bool File::exists() const
{
    return !path.isNullOrEmpty() && Platform::pathExists(path.toRawUTF8());
}
bool File::isDirectory() const
{
    return !path.isNullOrEmpty() && Platform::isDirectory(path.toRawUTF8());
}
bool File::isFile() const
{
    // Anything that exists and is no directory counts as a file, so a path with nothing behind it
    // is neither.
    return exists() && !isDirectory();
}
int64_t File::getSize() const
{
    return path.isNullOrEmpty() ? 0 : Platform::getFileSize(path.toRawUTF8());
}

String File::getFileName(bool withExtension) const
{
    if (path.isNull())
        return String("<null>");

    // Without a separator lastIndexOf gives -1, and the substring from 0 is the whole path.
    const String name = path.substring(path.lastIndexOf(separator()) + 1);

    if (withExtension)
        return name;

    const int64_t dot = name.lastIndexOf(String("."));
    // A dot at position 0 belongs to the name, so ".profile" stays whole, while "a.tar.gz" loses
    // only ".gz".
    return dot > 0 ? name.substring(0, dot) : name;
}

String File::getFileExtension(bool withDot) const
{
    if (path.isNullOrEmpty())
        return String::getEmpty();

    const int64_t dot = path.lastIndexOf(String("."));

    // A dot before the last separator is part of a folder name: "/a.b/c" has no extension.
    if (dot < 0 || dot < path.lastIndexOf(separator()))
        return String::getEmpty();

    return path.substring(withDot ? dot : dot + 1);
}

File File::getParentDirectory() const
{
    if (path.isNullOrEmpty())
        return File(path);

    const int64_t last = path.lastIndexOf(separator());

    if (last < 0)
        return File(path);

    // For "/a" the separator is at 0 and the part before it would be empty, so the root is
    // returned instead. The root is therefore its own parent.
    return File(last == 0 ? separator() : path.substring(0, last));
}

// Resolves only the "./" and "../" steps at the start of relativePath; later ones stay in the
// text. From "/a/b", "../c" cuts the base to "/a" and gives "/a/c". Empty relative text gives this
// path again, since the constructor strips the added separator.
File File::getChildFile(const String& relativePath) const
{
    if (startsAbsolute(relativePath))
        return File(relativePath);

    std::string base = raw(path);
    std::string rest = raw(relativePath);

    for (;;)
    {
        if (rest.compare(0, 2, "./") == 0)
        {
            rest.erase(0, 2);
        }
        else if (rest == ".." || rest.compare(0, 3, "../") == 0)
        {
            // Climbing above the root leaves an empty base, which gets its "/" back below, so
            // "../../x" from "/a" gives "/x".
            const size_t last = base.rfind('/');
            if (last != std::string::npos)
                base.erase(last);

            // A bare ".." has only two characters; erase stops at the end of the text.
            rest.erase(0, 3);
        }
        else
        {
            break;
        }
    }

    if (base.empty() || base.back() != '/')
        base += '/';

    return File(String::fromStdString(base + rest));
}

bool File::isAbsolutePath() const
{
    return startsAbsolute(path);
}

bool File::operator==(const File& other) const
{
    return path.equalsIgnoreCase(other.path);
}

Result File::create() const
{
    // Anything already at this path counts as success, a directory included, and is left as it is.
    if (exists())
        return Result(true, String("File already exists"), 0);

    const Result folder = createParentDirectory(*this);
    if (folder.failed())
        return folder;

    FileOutputStream stream(*this, 8);
    // Closed before the status is read, so the Result reflects the stream after its last step.
    stream.close();
    return stream.getStatus();
}

Result File::createDirectory() const
{
    if (isDirectory())
        return Result(true, String("Directory already exists"), 0);

    const Result parent = createParentDirectory(*this);
    if (parent.failed())
        return parent;

    // The error number is read straight after the failing call, before another system call can
    // change it.
    return Platform::makeDirectory(path.toRawUTF8()) ? Result::ok() : getLastErrorResult();
}

Result File::deleteFile() const
{
    // Deleting what does not exist succeeds, so callers need not check first. A failed removal is
    // reported without a message.
    if (!exists())
        return Result::ok();

    const bool removed =
        isDirectory() ? Platform::removeDirectory(path.toRawUTF8()) : Platform::removeFile(path.toRawUTF8());
    return Result(removed, String(), 0);
}

Result File::moveWithoutReplacing(const File& target) const
{
    return Platform::renameWithoutReplacing(path.toRawUTF8(), target.path.toRawUTF8()) ? Result::ok()
                                                                                       : getLastErrorResult();
}

DirectoryIterator File::iterateChildren() const
{
    // For a path that is not a directory, this lists the folder that holds it.
    return DirectoryIterator(isDirectory() ? *this : getParentDirectory());
}

const File::CaseInsensitiveTypeAndNameComparator& File::CaseInsensitiveTypeAndNameComparator::getInstance()
{
    static const CaseInsensitiveTypeAndNameComparator instance;
    return instance;
}

// Puts directories before files and orders each group by lower-cased name. Paths that are neither,
// such as missing ones, are compared by name alone.
int File::CaseInsensitiveTypeAndNameComparator::compare(const File& first, const File& second) const
{
    if (first.isFile() && second.isDirectory())
        return 1;

    if (first.isDirectory() && second.isFile())
        return -1;

    // The lower-cased temporaries last until the end of the full expression, so raw's pointers are
    // used while their strings still live.
    const int order =
        std::strcmp(raw(first.getFileName(true).toLowerCase()), raw(second.getFileName(true).toLowerCase()));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool File::CaseInsensitiveTypeAndNameComparator::equals(const File& first, const File& second) const
{
    if ((first.isFile() && second.isDirectory()) || (first.isDirectory() && second.isFile()))
        return false;

    return first.getFileName(true).equalsIgnoreCase(second.getFileName(true));
}

// Fetches the first entry at once, so pending shows from the start whether there is anything to
// return.
DirectoryIterator::DirectoryIterator(const File& folderToList)
    : folder(folderToList), reader(std::make_unique<Platform::DirectoryReader>(raw(folderToList.getPath())))
{
    advance();
}

DirectoryIterator::DirectoryIterator(DirectoryIterator&&) noexcept = default;
DirectoryIterator& DirectoryIterator::operator=(DirectoryIterator&&) noexcept = default;
DirectoryIterator::~DirectoryIterator() = default;

File DirectoryIterator::next()
{
    // Past the last entry the caller gets a default File, and repeated calls give the same.
    if (!pending)
        return File();

    // Copied before advance, which overwrites or clears pending.
    const File entry(*pending);
    advance();
    return entry;
}

void DirectoryIterator::advance()
{
    std::string name;

    // A moved-from iterator has no reader and is treated like a finished listing.
    if (reader == nullptr || !reader->nextName(name))
    {
        pending.reset();
        return;
    }

    std::string entry = raw(folder.getPath());
    // The root already ends with the separator; adding another would turn "/name" into "//name".
    if (entry.empty() || entry.back() != '/')
        entry += '/';

    pending = String::fromStdString(entry + name);
}

// Must be called right after the failing operation. An error number of 0 gives an ok Result, so it
// does not by itself prove that something failed.
Result getLastErrorResult()
{
    const int error = Platform::getLastErrorNumber();
    return error == 0 ? Result::ok() : Result::fail(String::fromStdString(Platform::getErrorText(error)));
}
} // namespace Vantor
