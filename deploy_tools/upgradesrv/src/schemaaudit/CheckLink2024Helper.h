#pragma once
// Compares one link of the uploaded (client) metadata with the link of the same
// name in the shipped (original) 2024 metadata, through its properties alone
// (those taken from its behaviours included): roles, role classes, names, ids,
// tables and behaviour lists are not compared. Both flavours answer true when
// the pair does not differ and throw nothing on a difference:
//   - CheckLink(result) fills the link's result object: the property members
//     (CCheckProperty2024Interface), then the client link's form. An equal pair
//     leaves the object as it was.
//   - CheckLink() writes error records, code 0xA4520006 in the text.
// The helper refers to both links; they must outlive it.
#include <memory>

class CJsonObject;
class CMetaLink2024;

class CCheckLink2024Helper {
public:
    CCheckLink2024Helper(const CMetaLink2024& clientLink, const CMetaLink2024& originalLink);

    bool CheckLink(std::shared_ptr<CJsonObject>& result);
    bool CheckLink();

private:
    const CMetaLink2024& m_clientLink;
    const CMetaLink2024& m_originalLink;
};
