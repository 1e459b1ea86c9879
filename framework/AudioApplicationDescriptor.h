#pragma once

#include "foundation/File.h"
#include "framework/ApplicationDescriptor.h"

namespace Vantor
{

// An application descriptor with what an audio application adds: channel counts and the folder
// its banks live in.
class AudioApplicationDescriptor : public ApplicationDescriptor
{
public:
    AudioApplicationDescriptor();
    ~AudioApplicationDescriptor() override;

    virtual int32_t getNumInputs() const { return numInputs; }
    virtual int32_t getNumOutputs() const { return numOutputs; }
    virtual bool getFlag() const { return flag; }
    // The override folder while it exists as a directory; otherwise "${documents}/vendor/name/Banks"
    // of the descriptor that asked first in this process.
    virtual File getBanksFolder() const;
    virtual const String& getFileType() const { return fileType; }

    virtual void setNumInputs(const int32_t& count) { numInputs = count; }
    virtual void setNumOutputs(const int32_t& count) { numOutputs = count; }
    virtual void setFlag(const bool& newFlag) { flag = newFlag; }
    // Stored as it is; path variables are expanded only when the folder is asked for.
    virtual void setBanksFolder(const String& path) { banksFolderOverride = path; }
    virtual void setFileType(const String& text) { fileType = text; }

private:
    int32_t numInputs = 2;
    int32_t numOutputs = 2;
    bool flag = false;
    String banksFolderOverride;
    String fileType;
};

} // namespace Vantor
