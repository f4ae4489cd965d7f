#pragma once
// The administrator's choice of the 2024 process instances that the workflow
// steps take: the upgrade context's "param" {"state", "from", "to"}. "state"
// 2 with both dates selects the finished instances and the unfinished ones
// created between the two dates, both included; other values select by
// "state" alone, in the way each step reads it. The panel always sends both
// texts, empty when the administrator gave none, so an empty one counts as
// absent.
//
//   const CProcessSelection selection = CProcessSelection::Read(migrationState.GetParam());
//   if (selection.HasDateRange()) selection.BindDates(database);  // the statement's two "?"
//
// Read fails as the platform's JSON object reports it: no "param" object or
// no "state" 0xA4C0003E, a member of another kind 0xA4C00004. BindDates fails
// with the platform's conversion error, which names the text, for a date it
// cannot read.
#include <cstdint>
#include <memory>
#include <string>

class CDatabaseWrapper;
class CJsonObject;

class CProcessSelection {
public:
    static CProcessSelection Read(const std::shared_ptr<CJsonObject>& param);

    int32_t GetState() const { return m_state; }
    // "state" 2 with a "from" and a "to" date.
    bool HasDateRange() const;
    // "from", then "to", each as a date parameter named "creationdate".
    void BindDates(CDatabaseWrapper& database) const;

private:
    int32_t m_state = 0;
    std::string m_from;
    std::string m_to;
};
