/*
 * Stores the handler context and the migration state by reference; the copy constructor binds the
 * new object to the same two objects, and destroying a handler destroys neither of them.
 */
#include "SupportUpgradeHandler.h"

CSupportUpgradeHandler::CSupportUpgradeHandler(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : m_handlerContext(handlerContext), m_migrationState(migrationState)
{
}

CSupportUpgradeHandler::CSupportUpgradeHandler(const CSupportUpgradeHandler& other)
    : m_handlerContext(other.m_handlerContext), m_migrationState(other.m_migrationState)
{
}

CSupportUpgradeHandler::~CSupportUpgradeHandler() = default;
