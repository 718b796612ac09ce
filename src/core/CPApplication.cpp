#include "core/CPApplication.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AI/AI_Task.h"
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
#include "game/CPLevel.h"
#include "game/CPPhysics.h"
#include "game/CPWeaponsSystem.h"
#include "platform/system/FileSystem.h"
#include "platform/system/MessageQueue.h"
#include "platform/system/Window.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRender.h"
#include "scene/CPParticlesManager.h"
#include "scene/CPAnimationCache.h"
#include "scene/CPModelLoader.h"
#include "script/CPScriptManager.h"
#include "script/EngineFunctions.h"
#include "Sound/CNAudio.h"
#include "Sound/CNSoundCache.h"
#include "Sound/CPMusic.h"
#include "ui/CPFontManager.h"
#include "ui/CPInterface.h"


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
    // Of writes a kill cut short, in every folder the game writes into: the
    // settings and the bindings, the score table, the saves.
    for (const char* folder : {"", "Data", "Data\\Saves"}) plat::RemoveStaleTemporaryFiles(folder);
    CPFileSystem::Mount();  // a damaged archive leaves the others serving
    if (!GetLog()->Init()) return;
    new CPSettings();
    CPKernel* kernel = new CPKernel();
    // The settings' globals go once the loop has ended.
    kernel->AddExitHook(CPSettings::ReleaseGlobals);
    InstallScriptFunctions();
    new CPScriptManager();
    new CPMaterialManager();
    new CPModelLoader();
    new CPEnemyTable();
    new CNAudio();
    new CPAnimationCache();
    new CPGameData();
}

void CPApplication::Run()
{
    CPKernel* kernel = CPKernel::Get();
    CPSettings* settings = CPSettings::Get();
    if (!kernel || !settings) return;
    CPScriptManager* scripts = GetScriptManager();

    // The enemy table, the script list, config.cfg, then the game data;
    // none stops the start-up.
    if (!CPEnemyTable::Get()->Load("Data\\enemies.dat")) GetLog()->Write(0, "Data\\enemies.dat could not be read\n");
    scripts->LoadScriptList();  // names what it could not read
    settings->LoadConfig("config.cfg");
    int largestWidth = 0, largestHeight = 0;  // left 0 when the displays cannot tell
    plat::Window::GetLargestSize(largestWidth, largestHeight);
    settings->FallBackFromBadScreenSize(largestWidth, largestHeight);
    GetGameData()->Load();

    plat::SetWindowProc(MainWndProc);
    plat::Window* window = plat::Window::Create("Vexmoor", screenWidth, screenHeight, fullScreen == 0);
    if (!window && (screenWidth != CPSettings::kDefaultScreenWidth ||
                    screenHeight != CPSettings::kDefaultScreenHeight || fullScreen != 0)) {
        GetLog()->Write(kLogWarning, "No window of %dx%d%s could be opened; trying %dx%d in a window\n", screenWidth,
                        screenHeight, fullScreen ? " full screen" : "", CPSettings::kDefaultScreenWidth,
                        CPSettings::kDefaultScreenHeight);
        screenWidth = CPSettings::kDefaultScreenWidth;
        screenHeight = CPSettings::kDefaultScreenHeight;
        fullScreen = 0;
        window = plat::Window::Create("Vexmoor", screenWidth, screenHeight, true);
    }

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
        // Without a main script the game has nothing to run but its engine
        // and would show an empty window for ever: it ends as a failed start.
        const bool hasMain = kernel->AddTask(mainScript);
        if (!hasMain) {
            GetLog()->Write(kLogError, "No script \"main\" could be started: the game has nothing to run\n");
            m_exitCode = 1;
        }

        CPPtr<CPParticlesManager> particles = new CPParticlesManager();
        particles->SetPriority(9000);
        // Refused without its four data files; the game then runs without
        // particles, and spawning does nothing.
        if (!kernel->AddTask(particles)) GetLog()->Write(0, "The particles manager could not start\n");
        // The level start adds the physics and AI tasks; they live for the
        // whole run.
        CPPtr<CPPhysics> physics = new CPPhysics();
        CPPtr<AI_Task> ai = new AI_Task();
        CPPtr<CPWeaponsSystem> weapons = new CPWeaponsSystem();
        weapons->SetPriority(390);
        // Refused without Data\weapons.dat: the game then runs without shots.
        if (!kernel->AddTask(weapons)) GetLog()->Write(0, "The weapons system could not start\n");

        CNInput::RestoreMissingActions();
        CPPtr<CNInput> input = new CNInput();
        input->SetPriority(12);
        // Without input (no Actions.cfg, no devices) the game does not run.
        if (!hasMain) {
            // Said above; the start-up ends here.
        } else if (kernel->AddTask(input)) {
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
            if (!input->HasLoadedActions())
                GetLog()->Write(kLogError, "The input task could not be started: Actions.cfg could not be read\n");
            else
                GetLog()->Write(kLogError, "The input task could not be started: no keyboard or mouse\n");
            m_exitCode = 1;
        }

        // The bindings go back to Actions.cfg; a file that could not be read
        // is the player's and stays as it is, and none is made up empty.
        if (input->HasLoadedActions()) input->WriteActions("Actions.cfg");

        // Live shots and a level still loaded go before the physics their
        // bodies live in.
        weapons->Clear();
        delete GetLevel();
        // The enemies and prototypes go with the AI task, before the physics.
        ai = nullptr;
        CPManagedObject::CollectGarbage();
        weapons = nullptr;
        physics = nullptr;
        input = nullptr;
        particles = nullptr;
        mainScript = nullptr;
        timer = nullptr;
    } else {
        GetLog()->Write(kLogError, window ? "The renderer could not start: the graphics device was refused\n"
                                          : "The renderer could not start: no window could be opened\n");
        m_exitCode = 1;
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
    delete g_modelLoader;
    delete CPEnemyTable::Get();
    delete audio;
    delete g_animationCache;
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
            if (CPRender* render = g_render) render->ResetDevice();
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
            if (CPRender* render = g_render) render->ResetDevice();
            if (kernel && timer) kernel->ResumeTask(timer);
            g_appActive = 1;
        }
        break;
    case plat::Message::SetCursor:
        plat::Window::HideCursor();
        break;
    case plat::Message::Char:
        if (CPScriptManager* scripts = GetScriptManager())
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
