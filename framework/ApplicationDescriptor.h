#pragma once

#include "foundation/String.h"

#include <cstdint>

namespace Vantor
{

// Which application something belongs to: a four-character plug-in code, a version as a number
// and as text, a parameter count, names, vendor and contact texts and an identifier. The
// derived texts (identifier, version texts, full name) are rebuilt by the setters they depend on.
class ApplicationDescriptor
{
public:
    ApplicationDescriptor();
    ApplicationDescriptor(const ApplicationDescriptor&) = delete;
    ApplicationDescriptor& operator=(const ApplicationDescriptor&) = delete;
    virtual ~ApplicationDescriptor();

    // Same plug-in code and same name (case-sensitive).
    virtual bool equals(const ApplicationDescriptor& other) const;

    virtual int32_t getPluginCode() const { return pluginCode; }
    virtual int32_t getVersionNumber() const { return versionNumber; }
    virtual int32_t getNumParameters() const { return numParameters; }
    virtual const String& getName() const { return name; }
    // The display name, or the name when the display name is null or empty.
    virtual const String& getDisplayName() const;
    virtual const String& getDescription() const { return description; }
    virtual const String& getVendor() const { return vendor; }
    virtual const String& getWebSite() const { return webSite; }
    virtual const String& getEmail() const { return email; }
    virtual const String& getIdentifier() const { return identifier; }
    virtual const String& getFullName() const { return fullName; }
    // "a.b.c", or "a.b.c.d" with fourParts.
    virtual const String& getVersionText(bool fourParts) const;
    virtual const String& getAuxiliaryText() const { return auxiliaryText; }
    virtual const String& getBuild() const { return build; }
    virtual const String& getSecondVersionText() const { return secondVersionText; }

    virtual void setPluginCode(int32_t code) { pluginCode = code; }
    // a*1000 + b*100 + c*10 + d for a.b.c.d; rebuilds the version texts and the full name.
    virtual void setVersionNumber(const int32_t& number);
    virtual void setNumParameters(const int32_t& count) { numParameters = count; }
    // Rebuilds the identifier and the full name.
    virtual void setName(const String& text);
    virtual void setDisplayName(const String& text) { displayName = text; }
    virtual void setDescription(const String& text) { description = text; }
    // Rebuilds the identifier.
    virtual void setVendor(const String& text);
    virtual void setWebSite(const String& text) { webSite = text; }
    virtual void setEmail(const String& text) { email = text; }
    virtual void setAuxiliaryText(const String& text) { auxiliaryText = text; }
    virtual void setBuild(const String& text) { build = text; }
    virtual void setSecondVersionText(const String& text) { secondVersionText = text; }
    // Parts counting thousands, hundreds, tens and ones; a part of 10 or more carries over and
    // parts after the fourth count nothing.
    virtual void setVersionText(const String& text);

    // The four characters as a code, the first in the most significant byte.
    static int32_t makePluginCode(const char (&characters)[5]);
    static int32_t parseVersionText(const String& text);

private:
    void rebuildIdentifier();
    void rebuildFullName();

    int32_t pluginCode = 0;
    int32_t versionNumber = 100;
    int32_t numParameters = 0;
    String name;
    String displayName;
    String description;
    String vendor;
    String webSite;
    String email;
    String identifier;
    String versionText;
    String fullVersionText;
    String fullName;
    String auxiliaryText;
    String architecture;
    String build;
    String secondVersionText;
};

} // namespace Vantor
