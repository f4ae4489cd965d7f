/*
 * Holds a strategy's package and class names and its parameter and result JSON objects; the
 * factory fills them before Invoke and the executor reads the result after it. Copying, by
 * construction or by assignment, copies the two shared pointers, so a copy and its source refer to
 * the same parameter and result objects until one of them is given a new pointer.
 */
#include "UpgradeStrategy.h"

CUpgradeStrategy::CUpgradeStrategy() = default;

CUpgradeStrategy::CUpgradeStrategy(const CUpgradeStrategy& other)
    : CEnableReflection(other),
      m_parameter(other.m_parameter),
      m_result(other.m_result),
      m_packageName(other.m_packageName),
      m_className(other.m_className)
{
}

// The reflection base and both pointers are copied before the self-check; only the two name
// strings are skipped when an object is assigned to itself.
CUpgradeStrategy& CUpgradeStrategy::operator=(const CUpgradeStrategy& other)
{
    CEnableReflection::operator=(other);
    m_parameter = other.m_parameter;
    m_result = other.m_result;
    if (this != &other) {
        m_packageName = other.m_packageName;
        m_className = other.m_className;
    }
    return *this;
}

CUpgradeStrategy::~CUpgradeStrategy() = default;

std::string CUpgradeStrategy::GetPackageName() { return m_packageName; }
std::string CUpgradeStrategy::GetClassName() { return m_className; }

void CUpgradeStrategy::SetPackageName(const std::string& packageName)
{
    // The address check skips the copy when the member itself is passed in.
    if (&packageName != &m_packageName) m_packageName = packageName;
}

void CUpgradeStrategy::SetClassName(const std::string& className)
{
    if (&className != &m_className) m_className = className;
}

std::shared_ptr<CJsonObject> CUpgradeStrategy::GetParameter() { return m_parameter; }
void CUpgradeStrategy::SetParameter(const std::shared_ptr<CJsonObject>& parameter) { m_parameter = parameter; }
std::shared_ptr<CJsonObject> CUpgradeStrategy::GetResult() { return m_result; }
void CUpgradeStrategy::SetResult(const std::shared_ptr<CJsonObject>& result) { m_result = result; }
