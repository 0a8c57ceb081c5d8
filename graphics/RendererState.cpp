// The renderer-global tables and values, at their program-start values.
#include "graphics/RendererState.h"

namespace Vantor {

Color4 backgroundColor = {0.2f, 0.2f, 0.2f, 1.0f};
// Globals of one source file are destroyed in reverse order of definition, so at program exit the
// tables below go before this pointer does.
std::shared_ptr<OpenGLContext> glContext;
ShaderLibrary shaderLibrary;
ShaderArraySizes shaderArraySizes;
UniformLocations uniformLocations;
std::unordered_map<u64, RenderCamera> cameras;
std::map<i32, TextureEntry> textureRegistry;
i32 nextTextureKey = 0;
std::map<i32, std::shared_ptr<FrameBuffer>> frameBuffers;
std::map<i32, std::vector<u64>> frameBufferCameras;
std::map<u64, RenderLight> lights;
std::unordered_map<u32, FogSettings> fogs;
u32 nextFogId = 0;
std::unordered_map<u64, i32> cameraFogs;
// Filled during static initialisation, while glContext is still empty.
PacketSlots geometryPackets = MakeFreshPacketSlots();
GeometryInstanceMap geometryInstances;
DynamicBatching dynamicBatch;
StaticBatching staticBatch;
UIBatching uiBatch;
PreviewBatching previewBatch;
std::unordered_map<u64, TextInstance> textInstances;
TextRenderer textRenderer;
LightFBOList_Point pointShadowTargets;
LightFBOList_Dir dirShadowTargets;
bool useLightOptimizer = false;
Core::Math::Vec3 centerOfAttention = {0.0f, 0.0f, 0.0f};
f32 centerOfAttentionRadius = 1.0f;
f32 shadowRadius = 1.0f;
bool turnOffAllLights = false;
// Neither 0 nor 1, so ComputeRenderSize uses the plain window size unless a setting replaces this.
i32 renderResolution = 3;
// The three sizes start equal, matching the defaults of RendererStartup; 1600 x 900 is 100 times
// 16 x 9, so the 16:9 rule would leave it uncut.
PixelSize windowSize = {1600, 900};
PixelSize configuredSize = {1600, 900};
PixelSize renderSize = {1600, 900};
std::array<GBuffer, 2> gBuffers;
DirShadowMap dirShadowMap;
PixelSize dirShadowMapSize = {0, 0};
u32 flatTexture = 0;
ScreenQuad screenQuad;
bool editorEnabled = false;
u32 frameBufferProgram = 0;
// False lets the first ResizeViewport set the viewport and framebuffers even with the editor
// disabled.
bool firstResizeDone = false;
bool groupedDrawing = true;
InstanceStream instanceStream;
std::unordered_map<u32, BoneUniformState> sentBones;
LineBatcher lineBatcher;

}  // namespace Vantor
