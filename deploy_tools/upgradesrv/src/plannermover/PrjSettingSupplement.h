#pragma once
// Default settings objects for the migrated projects and templates that lack
// them: each owner a selection finds gets a new object of the settings class,
// with the default name, and a new link to it, stored as one batch per owner
// in the handler context's open transaction.
//
//   CPrjSettingSupplement::Run(handlerContext, CPrjSettingSupplement::kProjectCategory);
//
// The selections take every owner that no such object is linked to yet, so a
// second run adds only what is still missing. Failures are the database's
// and the persistence's; nothing is caught.
#include <string>

class CHandlerContext;

class CPrjSettingSupplement {
public:
    struct Kind {
        const char* selection;    // the owners (internal_name, object_id) lacking the object
        const char* objectClass;  // the new object's class
        const char* name;         // and its "name"
        const char* link;         // the link from the owner to it
    };
    static const Kind kDeliveryLocationTemplate;
    static const Kind kProjectCategory;
    static const Kind kProjectTemplateCategory;

    static void Run(CHandlerContext& handlerContext, const Kind& kind);
};
