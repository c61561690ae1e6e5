#pragma once
// Kit tests over the data tool's fixture files (Fixtures/*.json): the file
// copied to a folder of the test's own and read through a persistent
// manager. KitMesaTest adds a 64 x 64 Mesa pbuffer seen through an
// orthographic front view over [-1, 1]^2: Draw renders the one renderer
// that a check script's DrawnObject names and reads the pixels back.

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Utilities/Word.h"
#include "Tests/Managed/Kits/Host/UIKitHost.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"

class Object;
class PathNamePersistentManager;
class Renderer;

class KitFixtureTest : public UIKitTest
{
protected:
    KitFixtureTest();
    ~KitFixtureTest() override;
    void TearDown() override;

    // Opens the fixture file; its objects 1 to objectCount are destroyed after the test.
    void OpenFixture(const char* fileName, int objectCount);
    int InstanceID(int fileID);
    Object* Load(int fileID);

private:
    std::string m_FileName;
    int m_ObjectCount = 0;
    std::string m_Folder;
    std::string m_PreviousBasePath;
    std::unique_ptr<PathNamePersistentManager> m_Persistent;
};

class KitMesaTest : public KitFixtureTest
{
public:
    static const int kSize = 64;

protected:

    void SetUp() override;
    void TearDown() override;

    // The renderer (own mesh or batch) on the object that the checks' DrawnObject names.
    static Renderer* DrawnRenderer(const char* checks);
    // One frame of that renderer through the render loop, read back.
    void Draw(const char* checks);
    // The pixel's red, green and blue at the column and row (row 0 the bottom).
    std::vector<int> Pixel(int column, int row = kSize / 2) const;

    MesaDevice m_Mesa;
    std::vector<UInt8> m_Pixels;

private:
    Object* m_Settings = nullptr;
};
