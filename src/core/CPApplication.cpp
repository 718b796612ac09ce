#include "core/CPApplication.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Input/CNInput.h"
#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPPtr.h"
#include "core/CPSettings.h"
#include "files/CPFileSystem.h"
#include "files/CPFindFile.h"
#include "game/CPEnemyTable.h"
#include "game/CPGameData.h"
#include "platform/system/MessageQueue.h"
#include "platform/system/Window.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRender.h"
#include "scene/CPParticlesManager.h"
#include "scene/CPModelLoader.h"
#include "script/CPScriptManager.h"
#include "Sound/CNAudio.h"
#include "Sound/CNSoundCache.h"
#include "Sound/CPMusic.h"
#include "ui/CPFontManager.h"
#include "ui/CPInterface.h"

std::uint8_t g_appActive = 1;
std::uint8_t g_appExiting = 0;

CPApplication* CPApplication::s_instance = nullptr;

CPApplication::CPApplication()
{
    s_instance = this;
}

CPApplication::~CPApplication()
{
    if (s_instance == this) s_instance = nullptr;
}

void CPApplication::Init()
{
    CPFileSystem::Mount();  // a damaged archive leaves the others serving
    if (!GetLog()->Init()) return;
    new CPSettings();
    new CPKernel();
    new CPScriptManager();
    new CPMaterialManager();
    new CPEnemyTable();
    new CPModelLoader();
    new CNAudio();
    new CPGameData();
}

void CPApplication::Run()
{
    CPKernel* kernel = CPKernel::Get();
    CPSettings* settings = CPSettings::Get();
    if (!kernel || !settings) return;
    CPScriptManager* scripts = CPScriptManager::Get();

    // The enemy table, the script list, config.cfg, then the game data;
    // none stops the start-up.
    if (!CPEnemyTable::Get()->Load("data\\enemies.dat")) GetLog()->Write(0, "data\\enemies.dat could not be read\n");
    if (!scripts->LoadScriptList()) GetLog()->Write(0, "The script list could not be read whole\n");
    settings->LoadConfig("config.cfg");
    GetGameData()->Load();

    plat::SetWindowProc(MainWndProc);
    plat::Window* window = plat::Window::Create("Vexmoor", screenWidth, screenHeight, fullScreen == 0);

    CPPtr<CPMusic> music = new CPMusic();
    music->SetPriority(12);
    kernel->AddTask(music);

    CNAudio* audio = GetAudio();
    audio->Init(window);
    audio->SetListenerPosition({0, 0, 0}, {0, 0, 0});
    audio->SetListenerOrientation({0, 0, 1}, {0, -1, 0});

    kernel->SetWindow(window);

    CPPtr<CPRender> render = new CPRender();
    render->SetPriority(10000);
    // Without a device the main loop never runs and the shutdown starts at
    // releasing the renderer.
    if (kernel->AddTask(render)) {
        CPPtr<CPGlobalTimer> timer = new CPGlobalTimer();
        timer->SetPriority(10);
        kernel->AddTask(timer);

        CPPtr<CPLuaScript> mainScript = scripts->GetScript("main");
        if (mainScript) mainScript->SetPriority(20);
        // Without a main script the game has nothing to run but its engine;
        // the window still closes and shuts down cleanly.
        if (!kernel->AddTask(mainScript)) GetLog()->Write(0, "No script \"main\" could be started\n");

        CPPtr<CPParticlesManager> particles = new CPParticlesManager();
        particles->SetPriority(9000);
        // Refused without its four data files; the game then runs without
        // particles, and spawning does nothing.
        if (!kernel->AddTask(particles)) GetLog()->Write(0, "The particles manager could not start\n");

        CPPtr<CNInput> input = new CNInput();
        input->SetPriority(12);
        // Without input (no Actions.cfg, no devices) the game does not run.
        if (kernel->AddTask(input)) {
            input->SetMouseRouting({InterfaceMouseMove, InterfaceMouseDown, InterfaceMouseUp});
            (new CPFontManager())->Load();
            GetLog()->Write(1, "Main loop started\n");
            kernel->Execute();
            GetLog()->Write(1, "Main loop ended\n");
            delete GetFontManager();
            delete scripts;
            audio->GetNamedSounds().Clear();
            g_soundCache->StopAndClear();
        } else {
            GetLog()->Write(0, "The input task could not be started\n");
        }

        // The bindings go back to Actions.cfg, also when none could be read, so
        // that the next start finds a file; but a file that is there and could
        // not be read is the player's and stays as it is.
        if (input->HasLoadedActions() || FAILED(CPFindFile("Actions.cfg").FindFirst()))
            input->WriteActions("Actions.cfg");

        CPManagedObject::CollectGarbage();
        input = nullptr;
        particles = nullptr;
        mainScript = nullptr;
        timer = nullptr;
    } else {
        GetLog()->Write(0, "The renderer could not start\n");
    }
    render = nullptr;
    CPManagedObject::CollectGarbage();
    music = nullptr;
    // Collected here too, so that the music stream's thread ends before the
    // sound output closes.
    CPManagedObject::CollectGarbage();

    settings->SaveConfig("config.cfg");

    delete kernel;
    delete settings;
    delete g_materialManager;
    delete CPEnemyTable::Get();
    delete g_modelLoader;
    delete audio;
    delete GetGameData();
    CPManagedObject::DumpObjects();
    plat::Window::ShutdownSystem();
    GetLog()->Write(1, "Shutdown complete\n");
}

void MainWndProc(const plat::Message& message)
{
    // Everything below goes through the singletons' instance pointers, which
    // their destructors clear: a message arriving after shutdown reaches
    // nothing that is gone.
    CPKernel* kernel = CPKernel::Get();
    CPGlobalTimer* timer = CPGlobalTimer::Get();
    switch (message.kind) {
    case plat::Message::Close:
        plat::PostQuitMessage();
        if (kernel) kernel->KillAllTasks();
        break;
    case plat::Message::Activate:
        if (g_appExiting) break;
        if ((message.param == plat::Message::Active || message.param == plat::Message::ClickActive) &&
            !message.minimized) {
            if (kernel && timer) kernel->ResumeTask(timer);
            if (CPRender* render = GetRender()) render->ResetDevice();
            g_appActive = 1;
        } else {
            if (kernel && timer) kernel->SuspendTask(timer);
            g_appActive = 0;
            // No task runs now to let go of the keyboard and the mouse.
            if (g_input) g_input->SyncAcquire();
        }
        break;
    case plat::Message::Size:
        if (g_appExiting) break;
        if (message.param == plat::Message::Minimized || message.param == plat::Message::MaxHide) {
            if (kernel && timer) kernel->SuspendTask(timer);
            g_appActive = 0;
            if (g_input) g_input->SyncAcquire();
        } else {
            if (CPRender* render = GetRender()) render->ResetDevice();
            if (kernel && timer) kernel->ResumeTask(timer);
            g_appActive = 1;
        }
        break;
    case plat::Message::SetCursor:
        plat::Window::HideCursor();
        break;
    case plat::Message::Char:
        if (CPScriptManager* scripts = CPScriptManager::Get())
            scripts->SendCommandByCategory("interface", "key", std::to_string(message.param));
        break;
    case plat::Message::None:
        break;
    }
}

const char* GetPublisherPage()
{
    const char* page = std::getenv("VEXMOOR_PUBLISHER_PAGE");
    return page ? page : "";
}
