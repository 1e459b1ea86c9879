/*
 * Keeps an application's identity texts in step with the values they are built from. A version
 * text is first parsed into one number and the stored version texts are then formatted from that
 * number, so both ways of setting a version end in the same form. The name, vendor and version
 * setters rebuild the identifier or the full name they feed into.
 */
#include "framework/ApplicationDescriptor.h"

#include "foundation/StringTokenizer.h"

namespace Vantor
{

ApplicationDescriptor::ApplicationDescriptor()
    : name("My Application"), description("My Application Description"), vendor("Vantor Amps"),
      webSite("https://vantor-amps.example"), email("support@vantor-amps.example"), versionText("0.1.0"),
      fullVersionText("0.1.0.0"), fullName("My Application v0.1.0"), architecture("x86_64"), build("0"),
      secondVersionText("0.0.0")
{
    rebuildIdentifier();
}

ApplicationDescriptor::~ApplicationDescriptor() = default;

bool ApplicationDescriptor::equals(const ApplicationDescriptor& other) const
{
    return pluginCode == other.pluginCode && name == other.name;
}

const String& ApplicationDescriptor::getDisplayName() const
{
    return displayName.isNullOrEmpty() ? name : displayName;
}

const String& ApplicationDescriptor::getVersionText(bool fourParts) const
{
    return fourParts ? fullVersionText : versionText;
}

void ApplicationDescriptor::setVersionNumber(const int32_t& number)
{
    versionNumber = number;
    const String threeParts = String(number / 1000, "%i") + "." + String((number % 1000) / 100, "%i") + "." +
                              String((number % 100) / 10, "%i");
    versionText = threeParts;
    fullVersionText = threeParts + "." + String(number % 10, "%i");
    rebuildFullName();
}

void ApplicationDescriptor::setName(const String& text)
{
    name = text;
    rebuildIdentifier();
    rebuildFullName();
}

void ApplicationDescriptor::setVendor(const String& text)
{
    vendor = text;
    rebuildIdentifier();
}

void ApplicationDescriptor::setVersionText(const String& text)
{
    // Going through the number normalises the text: "1.12" becomes 2200 and reads back as "2.2.0".
    setVersionNumber(parseVersionText(text));
}

int32_t ApplicationDescriptor::makePluginCode(const char (&characters)[5])
{
    // The cast to unsigned char below keeps a negative char from setting the higher bytes; "ABCD"
    // gives 0x41424344.
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | static_cast<unsigned char>(characters[i]);
    return static_cast<int32_t>(code);
}

int32_t ApplicationDescriptor::parseVersionText(const String& text)
{
    StringTokenizer parts(text, '.', false);
    int64_t number = 0; // wide enough that no part can overflow it

    // The place value runs 1000, 100, 10, 1 and then 0 by integer division; "2.1" gives 2100.
    for (int64_t placeValue = 1000; parts.hasMoreTokens(); placeValue /= 10)
        number += parts.nextToken().getIntValue() * placeValue;

    return static_cast<int32_t>(number);
}

void ApplicationDescriptor::rebuildIdentifier()
{
    // Vendor "My Firm" and name "Big Amp" give "com.myfirm.bigamp".
    identifier = (String("com.") + vendor + "." + name).replace(String(" "), String::getEmpty()).toLowerCase();
}

void ApplicationDescriptor::rebuildFullName()
{
    fullName = name + " v" + versionText + " " + architecture;
}

} // namespace Vantor
