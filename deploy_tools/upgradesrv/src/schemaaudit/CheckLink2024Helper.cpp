/*
 * Checks a client link against its original by viewing both as CMetaClass2024 and handing them to
 * the shared element-property routines; the record flavour adds the link's own form only when
 * those routines report a difference.
 */
#include "CheckLink2024Helper.h"

#include "ElementPropertyCheck.h"
#include "Meta2024ToJsonConverter.h"
#include "MetaLink2024.h"
#include "SchemaAuditCodes.h"

CCheckLink2024Helper::CCheckLink2024Helper(const CMetaLink2024& clientLink, const CMetaLink2024& originalLink)
    : m_clientLink(clientLink), m_originalLink(originalLink)
{
}

bool CCheckLink2024Helper::CheckLink(std::shared_ptr<CJsonObject>& result)
{
    const CMetaClass2024& client = m_clientLink;
    const CMetaClass2024& original = m_originalLink;
    const bool same = CheckElementProperties(client, original, result);
    // Converting only on a difference leaves an equal pair's result untouched.
    if (!same) CMeta2024ToJsonConverter::ConversionLink2024ToJson(m_clientLink, result);
    return same;
}

bool CCheckLink2024Helper::CheckLink()
{
    const CMetaClass2024& client = m_clientLink;
    const CMetaClass2024& original = m_originalLink;
    return LogElementPropertyDifferences(client, original, "CCheckLink2024Helper::CheckLink", "link",
                                         SchemaAuditCode::LinkCheckError);
}
