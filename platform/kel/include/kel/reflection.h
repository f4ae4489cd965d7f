#pragma once
// Base of classes that a plug-in library creates by name.
class CEnableReflection {
public:
    CEnableReflection();
    CEnableReflection(const CEnableReflection& other);
    CEnableReflection& operator=(const CEnableReflection& other);
    virtual ~CEnableReflection();
};
