#pragma once
// Moves the 2024 property-filter rules of secured classes (class
// "ClassExpIndexSet") into objects of the new class "class_permission_rule".
//
// In one transaction of the handler context: the middle table
// "U_ClassExpIndexSet" gets one row per 2024 rule of a class that
// "U_CLASS_MAPPING" maps (2024 class and rule number -> new rule id, secured
// new class), and the rules are copied with their 2024 expression. Then the
// rules just copied are rewritten for the new model: each expression's
// property names and lookup values are mapped through the class's mapping
// file, and each rule gets a display name (a sentence in "zh-CN", else the
// class name and the object id). Rules of a class without a mapping file keep
// their 2024 expression and get the default name.
//
// The step is done once the middle table holds rows; it and the sequence
// "seq_id_class_permission_rule" come with the version's database scripts.
// Failures are CKELException and leave the transaction uncommitted: a 2024
// property the expression names and the 2024 class lacks (0xA4C00055, logged),
// a folder that cannot be listed, refused statements. Naming never fails the
// step: a name that cannot be built is logged and the default name taken.
#include "UpgradeStrategy.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CDBConnection;
class CEntity;
class CJsonObject;
class CMetaClass2024;
class CMetaDictionary2024;
class CUpgradeDatabase2024;

class CUpgradeClsPermRuleStrategy2024 : public CUpgradeStrategy {
public:
    // 2024 property name -> its mapping item of the class's mapping file.
    using PropertyMap = std::map<std::string, std::shared_ptr<CJsonObject>>;
    using EntityList = std::vector<std::shared_ptr<CEntity>>;

    CUpgradeClsPermRuleStrategy2024() = default;
    CUpgradeClsPermRuleStrategy2024(const CUpgradeClsPermRuleStrategy2024&) = default;
    CUpgradeClsPermRuleStrategy2024& operator=(const CUpgradeClsPermRuleStrategy2024&) = default;
    ~CUpgradeClsPermRuleStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

protected:
    // The two copies (the tests read their texts).
    static void InsertMiddleTable(const std::shared_ptr<CDBConnection>& connection,
                                  const std::shared_ptr<CUpgradeDatabase2024>& layer, const std::string& dbName,
                                  const std::string& dbUser, const std::string& fromTable, const std::string& toClass,
                                  const std::string& middleTable);
    static void UpgradeClsPermRule(const std::shared_ptr<CDBConnection>& connection,
                                   const std::shared_ptr<CUpgradeDatabase2024>& layer, const std::string& dbName,
                                   const std::string& dbUser, const std::string& fromTable,
                                   const std::string& toTable, const std::string& middleTable);

    // Rewrites the rule's "permission_rule_expression" for the new model.
    static void SetClsPermRule(const std::shared_ptr<CMetaDictionary2024>& meta,
                               const std::shared_ptr<CMetaClass2024>& fromClass, const PropertyMap& properties,
                               std::shared_ptr<CEntity>& rule);
    // Names the rule from its (rewritten) expression in "zh-CN"; otherwise,
    // and whenever that fails, SetRuleDefaultName.
    static void SetRuleName(const std::string& className, const std::string& language, std::shared_ptr<CEntity>& rule);
    // "name" = the secured class + the object id, unless the rule has a
    // name; true when it set one.
    static bool SetRuleDefaultName(std::shared_ptr<CEntity>& rule);
    // The rules SetRuleDefaultName named, appended to `output`.
    static void SetRulesDefaultName(const EntityList& rules, EntityList& output);

private:
    // 2024 class name (file spelling) -> new class; the first of a name counts.
    void GetClassMappingDict(CMigrationState& migrationState);
    // The property maps of the classes of the concept "support_rbac" that a
    // mapping file maps to, and the 2024 class of each such file.
    void GetClassPropertyMappingDict(CHandlerContext& handlerContext, CMigrationState& migrationState);
    // Rewrites and names the rules this run copied, appending them to `rules`.
    void UpdateClsPermRules(CHandlerContext& handlerContext, CMigrationState& migrationState, EntityList& rules);

    std::map<std::string, std::string> m_classMappingDict;
    std::map<std::string, PropertyMap> m_classPropertyMappingDict;
    // New class -> "from_class" of the mapping file its property map came from.
    std::map<std::string, std::string> m_mappedFromClass;
};
