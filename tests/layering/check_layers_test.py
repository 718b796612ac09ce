#!/usr/bin/env python3
"""The layering check on scratch trees: a clean one passes, each kind of
breach fails with the rule it breaks. check_layers_test.py <repo root>"""
import os
import shutil
import subprocess
import sys
import tempfile

root = sys.argv[1]
checker = os.path.join(root, 'scripts', 'check-layers.py')


def run(files):
    """Exit status and report of the check over a tree of the given files."""
    with tempfile.TemporaryDirectory() as src:
        shutil.copy(os.path.join(root, 'src', 'layers.txt'), src)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
            with open(os.path.join(src, path), 'w') as f:
                f.write(text)
        done = subprocess.run([sys.executable, checker, src], capture_output=True, text=True)
        return done.returncode, done.stderr


clean = {
    'core/CPThing.h': '#include "platform/system/Clock.h"\n#include <vector>\n',
    'game/CPWorld.cpp': '#include "AI/Vector3.h"\n#include "scene/CPLight.h"\n#include "Render/CPRender.h"\n',
    'scene/CPModel.cpp': '#include "game/CPGameObject.h"\n',
    'platform/system/Window.cpp': '#include <SDL.h>\n#include "platform/system/PlatformLog.h"\n',
    'script/CPLuaScript.cpp': '#include <lua.hpp>\n',
}
cases = [
    # (what is added to the clean tree, text the report must hold)
    ({'platform/graphics/Texture.cpp': '#include "core/CPLog.h"\n'},
     'layer platform may not include layer core, which is above it'),
    ({'Render/CPRenderBlock.cpp': '#include "game/CPGameObject.h"\n'},
     'layer Render may not include layer scene, which is above it'),
    ({'Render/CPQueue.cpp': '#include "scene/CPAnimation.h"\n'},
     'layer Render may not include layer scene, which is above it'),
    ({'Sound/CNAudio.cpp': '#include "Input/CNInput.h"\n'},
     'layer Sound may not include layer Input, which is beside it'),
    ({'core/CPKernel.cpp': '#include "core/CPApplication.h"\n'},
     'layer core may not include layer shell, which is above it'),
    ({'Render/CPRender.cpp': '#include <SDL.h>\n'}, 'SDL is included only under src/platform/'),
    ({'Sound/CNSound.cpp': '#include <AL/al.h>\n'}, 'OpenAL is included only under src/platform/'),
    ({'Render/CPTexture.cpp': '#include <epoxy/gl.h>\n'}, 'OpenGL is included only under src/platform/'),
    ({'Sound/CPMusic.cpp': '#include <libavformat/avformat.h>\n'}, 'FFmpeg is included only under src/platform/'),
    ({'game/CPPhysics.cpp': '#include <btBulletDynamicsCommon.h>\n'}, 'Bullet is included only under src/platform/'),
    ({'game/CPLevel.cpp': '#include <lua.h>\n'}, 'Lua is included only under src/script/ and src/gameapi/'),
]

failures = []
status, report = run(clean)
if status != 0:
    failures.append(f'the clean tree failed:\n{report}')
for added, rule in cases:
    status, report = run({**clean, **added})
    if status != 1 or rule not in report:
        failures.append(f'{added}: expected a failure saying "{rule}", got status {status}:\n{report}')
for f in failures:
    print(f, file=sys.stderr)
sys.exit(1 if failures else 0)
