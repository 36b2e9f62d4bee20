// The library-kernels program: the kernels below, and the image callbacks
// after them.
//
// The kernels the runtime runs for large copies and fills of memory: one
// work-item per byte, one dimension, any work-group size (the last group may
// be smaller). Built at library build time by tools/kernlib-builder; the back
// end offers them as its library program. The runtime never copies between
// overlapping ranges, so the copy's pointers are restrict.

kernel void copy(global uchar* restrict dst, global const uchar* restrict src)
{
    const size_t i = get_global_id(0);
    dst[i] = src[i];
}

kernel void set(global uchar* p, uchar b)
{
    p[get_global_id(0)] = b;
}

kernel void set_zero(global uchar* p)
{
    p[get_global_id(0)] = 0;
}

// ---------------------------------------------------------------------------
// Image callbacks. The image built-ins of compiled kernels reach them through
// the tables of an image's auxiliary record, filled per image format when the
// image is made; the back end finds them by name. Their forms:
//
//   int4   trans_coord_float[_float]_<mode>_<normalized>_NEAREST(img, float4 coord)
//          integer coordinates of the sample (x, y, z; lanes past the image's
//          dimensions are 0)
//   float4 trans_coord_float_float_<mode>_<normalized>_LINEAR(img, float4 coord,
//                                                            int4* i0, int4* i1)
//          the two samples of every dimension and the blend fractions
//   float4 / int4 read_sample_NEAREST_NO_CLAMP_<order>_<type>(pixel)
//          the pixel at an address of the image
//   float4 / int4 read_sample_NEAREST_CLAMP_<order>_<type>(img, int4 coord)
//   float4 read_sample_LINEAR{1D,2D,3D}_{NO_CLAMP,CLAMP}_<order>_<type>(img, int4 i0,
//                                                            int4 i1, float4 fraction)
//   void   write_sample_<order>_<type>(pixel, float4 or int4 colour, int inside)
//          stores the pixel at an address of the image when `inside` (the
//          written coordinate lies in the image), else nothing
//
// Pixel addresses come from the built-ins, which clamp a coordinate to the
// image before they address its pixel. The lane after the image's dimensions
// of a coordinate of an image array holds the layer, which the caller has
// clamped. Linear reads without CLAMP clamp their coordinates to the image,
// the CLAMP forms answer the border colour for a coordinate outside it: no
// callback reaches memory outside the image. Nothing in this file calls
// them: the library builder keeps every external function of the file
// external, and the back end looks them up by name.
// ---------------------------------------------------------------------------

/// The auxiliary record of an image, as the back end's image service fills it.
typedef struct
{
    uint dimCount;
    uint reserved0;
    /// Storage pitches: row, slice (the layer stride of an image array).
    ulong pitch[2];
    uint order;
    uint type;
    __global uchar* data;
    uint elementSize;
    uint reserved1;
    ulong tables[6 * 64 + 4];
    /// Largest coordinate per lane; for an array the layer lane too.
    uint4 largest;
    uint4 size;
    uint elementSizeCopy;
    uint rowPitch32;
    uint slicePitch32;
    uint reserved2;
    float4 sizeAsFloat;
    int arraySize;
    uint dimMask;
} image_aux;

typedef __global const image_aux* IMG;

#define CALLBACK __attribute__((used))
#define INLINE static inline __attribute__((always_inline))

enum
{
    ORD_R = 0x10B0, ORD_A = 0x10B1, ORD_RG = 0x10B2, ORD_RA = 0x10B3, ORD_RGBA = 0x10B5,
    ORD_BGRA = 0x10B6, ORD_ARGB = 0x10B7, ORD_INTENSITY = 0x10B8, ORD_LUMINANCE = 0x10B9,
    ORD_DEPTH = 0x10BD, ORD_sRGBA = 0x10C1, ORD_sBGRA = 0x10C2,
};
enum
{
    TY_SNORM_INT8 = 0x10D0, TY_SNORM_INT16 = 0x10D1, TY_UNORM_INT8 = 0x10D2,
    TY_UNORM_INT16 = 0x10D3, TY_SIGNED_INT8 = 0x10D7, TY_SIGNED_INT16 = 0x10D8,
    TY_SIGNED_INT32 = 0x10D9, TY_UNSIGNED_INT8 = 0x10DA, TY_UNSIGNED_INT16 = 0x10DB,
    TY_UNSIGNED_INT32 = 0x10DC, TY_HALF_FLOAT = 0x10DD, TY_FLOAT = 0x10DE,
};

INLINE uint channel_count(uint order)
{
    switch (order)
    {
    case ORD_RG:
    case ORD_RA:
        return 2;
    case ORD_RGBA:
    case ORD_BGRA:
    case ORD_ARGB:
    case ORD_sRGBA:
    case ORD_sBGRA:
        return 4;
    default:
        return 1;
    }
}

INLINE bool has_alpha(uint order)
{
    return order != ORD_R && order != ORD_RG && order != ORD_LUMINANCE && order != ORD_DEPTH;
}

INLINE bool outside(IMG img, int4 c) { return any(as_uint4(c) > img->largest); }

INLINE __global uchar* pixel_at(IMG img, int4 c)
{
    return img->data + (size_t)(uint)c.x * img->elementSize + (size_t)(uint)c.y * img->pitch[0] +
           (size_t)(uint)c.z * img->pitch[1];
}

INLINE int4 clamp_coord(IMG img, int4 c) { return clamp(c, (int4)0, as_int4(img->largest)); }

// --- conversions ------------------------------------------------------------

/// The linear value of every 8-bit sRGB code.
__constant float kSRGBToLinear[256] = {
    0.000000000e+00f, 3.035269835e-04f, 6.070539671e-04f, 9.105809506e-04f, 1.214107934e-03f,
    1.517634918e-03f, 1.821161901e-03f, 2.124688885e-03f, 2.428215868e-03f, 2.731742852e-03f,
    3.035269835e-03f, 3.346535764e-03f, 3.676507324e-03f, 4.024717018e-03f, 4.391442037e-03f,
    4.776953481e-03f, 5.181516702e-03f, 5.605391624e-03f, 6.048833023e-03f, 6.512090793e-03f,
    6.995410187e-03f, 7.499032043e-03f, 8.023192985e-03f, 8.568125618e-03f, 9.134058702e-03f,
    9.721217320e-03f, 1.032982303e-02f, 1.096009401e-02f, 1.161224518e-02f, 1.228648836e-02f,
    1.298303234e-02f, 1.370208305e-02f, 1.444384360e-02f, 1.520851442e-02f, 1.599629337e-02f,
    1.680737575e-02f, 1.764195449e-02f, 1.850022013e-02f, 1.938236096e-02f, 2.028856306e-02f,
    2.121901038e-02f, 2.217388479e-02f, 2.315336618e-02f, 2.415763245e-02f, 2.518685963e-02f,
    2.624122189e-02f, 2.732089164e-02f, 2.842603950e-02f, 2.955683444e-02f, 3.071344373e-02f,
    3.189603307e-02f, 3.310476657e-02f, 3.433980681e-02f, 3.560131488e-02f, 3.688945040e-02f,
    3.820437160e-02f, 3.954623528e-02f, 4.091519691e-02f, 4.231141062e-02f, 4.373502926e-02f,
    4.518620439e-02f, 4.666508634e-02f, 4.817182423e-02f, 4.970656598e-02f, 5.126945837e-02f,
    5.286064702e-02f, 5.448027644e-02f, 5.612849005e-02f, 5.780543019e-02f, 5.951123816e-02f,
    6.124605423e-02f, 6.301001765e-02f, 6.480326669e-02f, 6.662593864e-02f, 6.847816984e-02f,
    7.036009570e-02f, 7.227185068e-02f, 7.421356838e-02f, 7.618538148e-02f, 7.818742181e-02f,
    8.021982031e-02f, 8.228270713e-02f, 8.437621154e-02f, 8.650046204e-02f, 8.865558629e-02f,
    9.084171118e-02f, 9.305896285e-02f, 9.530746663e-02f, 9.758734714e-02f, 9.989872825e-02f,
    1.022417331e-01f, 1.046164841e-01f, 1.070231030e-01f, 1.094617108e-01f, 1.119324278e-01f,
    1.144353738e-01f, 1.169706678e-01f, 1.195384280e-01f, 1.221387722e-01f, 1.247718176e-01f,
    1.274376804e-01f, 1.301364767e-01f, 1.328683216e-01f, 1.356333297e-01f, 1.384316150e-01f,
    1.412632911e-01f, 1.441284709e-01f, 1.470272665e-01f, 1.499597898e-01f, 1.529261520e-01f,
    1.559264637e-01f, 1.589608351e-01f, 1.620293756e-01f, 1.651321945e-01f, 1.682694002e-01f,
    1.714411007e-01f, 1.746474037e-01f, 1.778884160e-01f, 1.811642442e-01f, 1.844749945e-01f,
    1.878207723e-01f, 1.912016827e-01f, 1.946178304e-01f, 1.980693196e-01f, 2.015562538e-01f,
    2.050787364e-01f, 2.086368701e-01f, 2.122307574e-01f, 2.158605001e-01f, 2.195261997e-01f,
    2.232279573e-01f, 2.269658735e-01f, 2.307400485e-01f, 2.345505822e-01f, 2.383975738e-01f,
    2.422811225e-01f, 2.462013267e-01f, 2.501582847e-01f, 2.541520943e-01f, 2.581828529e-01f,
    2.622506575e-01f, 2.663556048e-01f, 2.704977910e-01f, 2.746773121e-01f, 2.788942635e-01f,
    2.831487404e-01f, 2.874408377e-01f, 2.917706498e-01f, 2.961382708e-01f, 3.005437944e-01f,
    3.049873141e-01f, 3.094689228e-01f, 3.139887134e-01f, 3.185467781e-01f, 3.231432091e-01f,
    3.277780981e-01f, 3.324515363e-01f, 3.371636150e-01f, 3.419144249e-01f, 3.467040564e-01f,
    3.515325995e-01f, 3.564001441e-01f, 3.613067798e-01f, 3.662525956e-01f, 3.712376805e-01f,
    3.762621230e-01f, 3.813260114e-01f, 3.864294338e-01f, 3.915724777e-01f, 3.967552307e-01f,
    4.019777798e-01f, 4.072402119e-01f, 4.125426135e-01f, 4.178850708e-01f, 4.232676700e-01f,
    4.286904966e-01f, 4.341536362e-01f, 4.396571738e-01f, 4.452011945e-01f, 4.507857828e-01f,
    4.564110232e-01f, 4.620769997e-01f, 4.677837961e-01f, 4.735314961e-01f, 4.793201831e-01f,
    4.851499401e-01f, 4.910208498e-01f, 4.969329951e-01f, 5.028864580e-01f, 5.088813209e-01f,
    5.149176654e-01f, 5.209955732e-01f, 5.271151257e-01f, 5.332764040e-01f, 5.394794890e-01f,
    5.457244614e-01f, 5.520114015e-01f, 5.583403896e-01f, 5.647115057e-01f, 5.711248295e-01f,
    5.775804404e-01f, 5.840784179e-01f, 5.906188409e-01f, 5.972017884e-01f, 6.038273389e-01f,
    6.104955708e-01f, 6.172065624e-01f, 6.239603917e-01f, 6.307571363e-01f, 6.375968740e-01f,
    6.444796820e-01f, 6.514056374e-01f, 6.583748173e-01f, 6.653872983e-01f, 6.724431570e-01f,
    6.795424696e-01f, 6.866853124e-01f, 6.938717613e-01f, 7.011018919e-01f, 7.083757799e-01f,
    7.156935005e-01f, 7.230551289e-01f, 7.304607401e-01f, 7.379104088e-01f, 7.454042095e-01f,
    7.529422168e-01f, 7.605245047e-01f, 7.681511472e-01f, 7.758222183e-01f, 7.835377915e-01f,
    7.912979403e-01f, 7.991027380e-01f, 8.069522577e-01f, 8.148465722e-01f, 8.227857544e-01f,
    8.307698768e-01f, 8.387990117e-01f, 8.468732315e-01f, 8.549926081e-01f, 8.631572135e-01f,
    8.713671192e-01f, 8.796223969e-01f, 8.879231179e-01f, 8.962693534e-01f, 9.046611744e-01f,
    9.130986518e-01f, 9.215818563e-01f, 9.301108584e-01f, 9.386857285e-01f, 9.473065367e-01f,
    9.559733532e-01f, 9.646862479e-01f, 9.734452904e-01f, 9.822505503e-01f, 9.911020971e-01f,
    1.000000000e+00f,
};

/// The linear value halfway between each two neighbouring 8-bit sRGB codes:
/// a linear value encodes as the number of these it is not below.
__constant float kSRGBCodeBoundaries[255] = {
    1.517634918e-04f, 4.552904753e-04f, 7.588174589e-04f, 1.062344442e-03f, 1.365871426e-03f,
    1.669398410e-03f, 1.972925393e-03f, 2.276452377e-03f, 2.579979360e-03f, 2.883506344e-03f,
    3.188300904e-03f, 3.509259350e-03f, 3.848314933e-03f, 4.205748030e-03f, 4.581832741e-03f,
    4.976837250e-03f, 5.391024160e-03f, 5.824650784e-03f, 6.277969427e-03f, 6.751227633e-03f,
    7.244668422e-03f, 7.758530499e-03f, 8.293048455e-03f, 8.848452952e-03f, 9.424970891e-03f,
    1.002282557e-02f, 1.064223685e-02f, 1.128342126e-02f, 1.194659215e-02f, 1.263195981e-02f,
    1.333973160e-02f, 1.407011200e-02f, 1.482330280e-02f, 1.559950311e-02f, 1.639890952e-02f,
    1.722171611e-02f, 1.806811463e-02f, 1.893829446e-02f, 1.983244280e-02f, 2.075074465e-02f,
    2.169338291e-02f, 2.266053845e-02f, 2.365239016e-02f, 2.466911500e-02f, 2.571088806e-02f,
    2.677788263e-02f, 2.787027021e-02f, 2.898822059e-02f, 3.013190190e-02f, 3.130148060e-02f,
    3.249712161e-02f, 3.371898824e-02f, 3.496724235e-02f, 3.624204428e-02f, 3.754355296e-02f,
    3.887192588e-02f, 4.022731918e-02f, 4.160988767e-02f, 4.301978482e-02f, 4.445716284e-02f,
    4.592217266e-02f, 4.741496402e-02f, 4.893568542e-02f, 5.048448422e-02f, 5.206150661e-02f,
    5.366689765e-02f, 5.530080130e-02f, 5.696336045e-02f, 5.865471691e-02f, 6.037501146e-02f,
    6.212438386e-02f, 6.390297287e-02f, 6.571091626e-02f, 6.754835085e-02f, 6.941541251e-02f,
    7.131223618e-02f, 7.323895588e-02f, 7.519570475e-02f, 7.718261504e-02f, 7.919981813e-02f,
    8.124744458e-02f, 8.332562409e-02f, 8.543448553e-02f, 8.757415699e-02f, 8.974476575e-02f,
    9.194643832e-02f, 9.417930042e-02f, 9.644347704e-02f, 9.873909241e-02f, 1.010662700e-01f,
    1.034251327e-01f, 1.058158025e-01f, 1.082384007e-01f, 1.106930482e-01f, 1.131798648e-01f,
    1.156989699e-01f, 1.182504822e-01f, 1.208345198e-01f, 1.234512000e-01f, 1.261006396e-01f,
    1.287829547e-01f, 1.314982609e-01f, 1.342466731e-01f, 1.370283056e-01f, 1.398432722e-01f,
    1.426916860e-01f, 1.455736597e-01f, 1.484893052e-01f, 1.514387341e-01f, 1.544220573e-01f,
    1.574393851e-01f, 1.604908274e-01f, 1.635764935e-01f, 1.666964922e-01f, 1.698509319e-01f,
    1.730399202e-01f, 1.762635645e-01f, 1.795219715e-01f, 1.828152475e-01f, 1.861434984e-01f,
    1.895068294e-01f, 1.929053454e-01f, 1.963391508e-01f, 1.998083496e-01f, 2.033130451e-01f,
    2.068533405e-01f, 2.104293382e-01f, 2.140411405e-01f, 2.176888490e-01f, 2.213725650e-01f,
    2.250923893e-01f, 2.288484224e-01f, 2.326407643e-01f, 2.364695145e-01f, 2.403347723e-01f,
    2.442366365e-01f, 2.481752054e-01f, 2.521505770e-01f, 2.561628489e-01f, 2.602121184e-01f,
    2.642984823e-01f, 2.684220370e-01f, 2.725828787e-01f, 2.767811030e-01f, 2.810168053e-01f,
    2.852900806e-01f, 2.896010235e-01f, 2.939497283e-01f, 2.983362889e-01f, 3.027607989e-01f,
    3.072233515e-01f, 3.117240396e-01f, 3.162629557e-01f, 3.208401921e-01f, 3.254558406e-01f,
    3.301099928e-01f, 3.348027400e-01f, 3.395341729e-01f, 3.443043823e-01f, 3.491134583e-01f,
    3.539614910e-01f, 3.588485700e-01f, 3.637747846e-01f, 3.687402239e-01f, 3.737449765e-01f,
    3.787891310e-01f, 3.838727754e-01f, 3.889959976e-01f, 3.941588852e-01f, 3.993615253e-01f,
    4.046040051e-01f, 4.098864111e-01f, 4.152088298e-01f, 4.205713473e-01f, 4.259740495e-01f,
    4.314170219e-01f, 4.369003499e-01f, 4.424241185e-01f, 4.479884124e-01f, 4.535933162e-01f,
    4.592389142e-01f, 4.649252902e-01f, 4.706525280e-01f, 4.764207111e-01f, 4.822299226e-01f,
    4.880802457e-01f, 4.939717629e-01f, 4.999045567e-01f, 5.058787093e-01f, 5.118943028e-01f,
    5.179514188e-01f, 5.240501388e-01f, 5.301905441e-01f, 5.363727156e-01f, 5.425967342e-01f,
    5.488626805e-01f, 5.551706346e-01f, 5.615206767e-01f, 5.679128866e-01f, 5.743473441e-01f,
    5.808241284e-01f, 5.873433188e-01f, 5.939049942e-01f, 6.005092333e-01f, 6.071561148e-01f,
    6.138457168e-01f, 6.205781175e-01f, 6.273533947e-01f, 6.341716262e-01f, 6.410328894e-01f,
    6.479372614e-01f, 6.548848195e-01f, 6.618756404e-01f, 6.689098006e-01f, 6.759873768e-01f,
    6.831084450e-01f, 6.902730814e-01f, 6.974813617e-01f, 7.047333615e-01f, 7.120291564e-01f,
    7.193688216e-01f, 7.267524320e-01f, 7.341800626e-01f, 7.416517880e-01f, 7.491676827e-01f,
    7.567278210e-01f, 7.643322770e-01f, 7.719811246e-01f, 7.796744376e-01f, 7.874122894e-01f,
    7.951947535e-01f, 8.030219030e-01f, 8.108938110e-01f, 8.188105503e-01f, 8.267721935e-01f,
    8.347788132e-01f, 8.428304815e-01f, 8.509272707e-01f, 8.590692527e-01f, 8.672564993e-01f,
    8.754890821e-01f, 8.837670725e-01f, 8.920905419e-01f, 9.004595613e-01f, 9.088742016e-01f,
    9.173345337e-01f, 9.258406282e-01f, 9.343925555e-01f, 9.429903859e-01f, 9.516341896e-01f,
    9.603240364e-01f, 9.690599963e-01f, 9.778421388e-01f, 9.866705335e-01f, 9.955452497e-01f,
};

/// The 8-bit sRGB code of a linear value, rounded to the nearest code; NaN
/// encodes as 0.
INLINE float linear_to_srgb_code(float c)
{
    uint code = 0;
    for (uint step = 128; step != 0; step >>= 1)
        if (code + step <= 255 && c >= kSRGBCodeBoundaries[code + step - 1])
            code += step;
    return (float)code;
}

INLINE float load_channel_f(__global const uchar* p, uint type, uint i)
{
    switch (type)
    {
    case TY_UNORM_INT8:
        return p[i] / 255.0f;
    case TY_UNORM_INT16:
        return ((__global const ushort*)p)[i] / 65535.0f;
    case TY_SNORM_INT8:
        return max(-1.0f, ((__global const char*)p)[i] / 127.0f);
    case TY_SNORM_INT16:
        return max(-1.0f, ((__global const short*)p)[i] / 32767.0f);
    case TY_HALF_FLOAT:
        return vload_half(i, (__global const half*)p);
    default:
        return ((__global const float*)p)[i];
    }
}

INLINE int load_channel_i(__global const uchar* p, uint type, uint i)
{
    switch (type)
    {
    case TY_SIGNED_INT8:
        return ((__global const char*)p)[i];
    case TY_SIGNED_INT16:
        return ((__global const short*)p)[i];
    case TY_UNSIGNED_INT8:
        return p[i];
    case TY_UNSIGNED_INT16:
        return ((__global const ushort*)p)[i];
    default:
        return ((__global const int*)p)[i];
    }
}

INLINE void store_channel_f(__global uchar* p, uint type, uint i, float v)
{
    switch (type)
    {
    case TY_UNORM_INT8:
        p[i] = convert_uchar_sat_rte(v * 255.0f);
        break;
    case TY_UNORM_INT16:
        ((__global ushort*)p)[i] = convert_ushort_sat_rte(v * 65535.0f);
        break;
    case TY_SNORM_INT8:
        ((__global char*)p)[i] = convert_char_sat_rte(v * 127.0f);
        break;
    case TY_SNORM_INT16:
        ((__global short*)p)[i] = convert_short_sat_rte(v * 32767.0f);
        break;
    case TY_HALF_FLOAT:
        vstore_half_rte(v, i, (__global half*)p);
        break;
    default:
        ((__global float*)p)[i] = v;
        break;
    }
}

INLINE void store_channel_i(__global uchar* p, uint type, uint i, int v)
{
    switch (type)
    {
    case TY_SIGNED_INT8:
        ((__global char*)p)[i] = convert_char_sat(v);
        break;
    case TY_SIGNED_INT16:
        ((__global short*)p)[i] = convert_short_sat(v);
        break;
    case TY_UNSIGNED_INT8:
        p[i] = convert_uchar_sat(as_uint(v));
        break;
    case TY_UNSIGNED_INT16:
        ((__global ushort*)p)[i] = convert_ushort_sat(as_uint(v));
        break;
    default:
        ((__global int*)p)[i] = v;
        break;
    }
}

// A pixel's channels move as one vector of the channel type and convert
// lane by lane, with the same results as the one-channel forms above, so a
// pixel of two or four channels is one load or store and the conversions run
// side by side. The vector loads and stores need only the alignment of one
// channel.
//
// An unsigned normalised store is convert_<type>_sat_rte(v * largest) done
// in the float domain: NaN and values below 0 become 0, values above the
// largest code the largest code, and rounding to the nearest even integer
// is then exact, so the conversion to the channel type only truncates. That
// spares the fix-ups a saturating conversion needs for NaN and out-of-range
// lanes after it has converted.

#define PIXEL_ACCESS(N)                                                                            \
    INLINE float##N unorm_code##N(float##N v, float largest)                                       \
    {                                                                                              \
        const float##N t = v * largest;                                                            \
        const float##N low = t > 0.0f ? t : 0.0f;                                                  \
        return rint(low < largest ? low : largest);                                                \
    }                                                                                              \
    INLINE float##N load##N##_f(__global const uchar* p, uint type)                                \
    {                                                                                              \
        switch (type)                                                                              \
        {                                                                                          \
        case TY_UNORM_INT8:                                                                        \
            return convert_float##N(vload##N(0, p)) / 255.0f;                                      \
        case TY_UNORM_INT16:                                                                       \
            return convert_float##N(vload##N(0, (__global const ushort*)p)) / 65535.0f;            \
        case TY_SNORM_INT8:                                                                        \
            return max(convert_float##N(vload##N(0, (__global const char*)p)) / 127.0f, -1.0f);    \
        case TY_SNORM_INT16:                                                                       \
            return max(convert_float##N(vload##N(0, (__global const short*)p)) / 32767.0f, -1.0f); \
        case TY_HALF_FLOAT:                                                                        \
            return vload_half##N(0, (__global const half*)p);                                      \
        default:                                                                                   \
            return vload##N(0, (__global const float*)p);                                          \
        }                                                                                          \
    }                                                                                              \
    INLINE int##N load##N##_i(__global const uchar* p, uint type)                                  \
    {                                                                                              \
        switch (type)                                                                              \
        {                                                                                          \
        case TY_SIGNED_INT8:                                                                       \
            return convert_int##N(vload##N(0, (__global const char*)p));                           \
        case TY_SIGNED_INT16:                                                                      \
            return convert_int##N(vload##N(0, (__global const short*)p));                          \
        case TY_UNSIGNED_INT8:                                                                     \
            return convert_int##N(vload##N(0, p));                                                 \
        case TY_UNSIGNED_INT16:                                                                    \
            return convert_int##N(vload##N(0, (__global const ushort*)p));                         \
        default:                                                                                   \
            return vload##N(0, (__global const int*)p);                                            \
        }                                                                                          \
    }                                                                                              \
    INLINE void store##N##_f(__global uchar* p, uint type, float##N v)                             \
    {                                                                                              \
        switch (type)                                                                              \
        {                                                                                          \
        case TY_UNORM_INT8:                                                                        \
            vstore##N(convert_uchar##N(unorm_code##N(v, 255.0f)), 0, p);                           \
            break;                                                                                 \
        case TY_UNORM_INT16:                                                                       \
            vstore##N(convert_ushort##N(unorm_code##N(v, 65535.0f)), 0, (__global ushort*)p);      \
            break;                                                                                 \
        case TY_SNORM_INT8:                                                                        \
            vstore##N(convert_char##N##_sat_rte(v * 127.0f), 0, (__global char*)p);                \
            break;                                                                                 \
        case TY_SNORM_INT16:                                                                       \
            vstore##N(convert_short##N##_sat_rte(v * 32767.0f), 0, (__global short*)p);            \
            break;                                                                                 \
        case TY_HALF_FLOAT:                                                                        \
            vstore_half##N##_rte(v, 0, (__global half*)p);                                         \
            break;                                                                                 \
        default:                                                                                   \
            vstore##N(v, 0, (__global float*)p);                                                   \
            break;                                                                                 \
        }                                                                                          \
    }                                                                                              \
    INLINE void store##N##_i(__global uchar* p, uint type, int##N v)                               \
    {                                                                                              \
        switch (type)                                                                              \
        {                                                                                          \
        case TY_SIGNED_INT8:                                                                       \
            vstore##N(convert_char##N##_sat(v), 0, (__global char*)p);                             \
            break;                                                                                 \
        case TY_SIGNED_INT16:                                                                      \
            vstore##N(convert_short##N##_sat(v), 0, (__global short*)p);                           \
            break;                                                                                 \
        case TY_UNSIGNED_INT8:                                                                     \
            vstore##N(convert_uchar##N##_sat(as_uint##N(v)), 0, p);                                \
            break;                                                                                 \
        case TY_UNSIGNED_INT16:                                                                    \
            vstore##N(convert_ushort##N##_sat(as_uint##N(v)), 0, (__global ushort*)p);             \
            break;                                                                                 \
        default:                                                                                   \
            vstore##N(v, 0, (__global int*)p);                                                     \
            break;                                                                                 \
        }                                                                                          \
    }

PIXEL_ACCESS(2)
PIXEL_ACCESS(4)

/// The `n` stored channels of a pixel, in storage order; the lanes after
/// them are 0.
INLINE float4 load_pixel_f(__global const uchar* p, uint type, uint n)
{
    if (n == 4)
        return load4_f(p, type);
    if (n == 2)
        return (float4)(load2_f(p, type), 0.0f, 0.0f);
    return (float4)(load_channel_f(p, type, 0), 0.0f, 0.0f, 0.0f);
}

INLINE int4 load_pixel_i(__global const uchar* p, uint type, uint n)
{
    if (n == 4)
        return load4_i(p, type);
    if (n == 2)
        return (int4)(load2_i(p, type), 0, 0);
    return (int4)(load_channel_i(p, type, 0), 0, 0, 0);
}

/// Stores the first `n` lanes of `s` as the pixel's stored channels.
INLINE void store_pixel_f(__global uchar* p, uint type, uint n, float4 s)
{
    if (n == 4)
        store4_f(p, type, s);
    else if (n == 2)
        store2_f(p, type, s.xy);
    else
        store_channel_f(p, type, 0, s.x);
}

INLINE void store_pixel_i(__global uchar* p, uint type, uint n, int4 s)
{
    if (n == 4)
        store4_i(p, type, s);
    else if (n == 2)
        store2_i(p, type, s.xy);
    else
        store_channel_i(p, type, 0, s.x);
}

/// Stored channels (in storage order) to (r, g, b, a); `one` fills the
/// alpha of orders without one.
#define TO_RGBA(T, order, s, one)                                                                 \
    ((order) == ORD_R           ? (T)(s.x, 0, 0, one)                                              \
     : (order) == ORD_A         ? (T)(0, 0, 0, s.x)                                                \
     : (order) == ORD_RG        ? (T)(s.x, s.y, 0, one)                                            \
     : (order) == ORD_RA        ? (T)(s.x, 0, 0, s.y)                                              \
     : (order) == ORD_BGRA      ? s.zyxw                                                           \
     : (order) == ORD_sBGRA     ? s.zyxw                                                           \
     : (order) == ORD_ARGB      ? s.yzwx                                                           \
     : (order) == ORD_INTENSITY ? s.xxxx                                                           \
     : (order) == ORD_LUMINANCE ? (T)(s.x, s.x, s.x, one)                                          \
     : (order) == ORD_DEPTH     ? (T)(s.x, 0, 0, 0)                                                \
                                : s)

/// (r, g, b, a) to the stored channels, in storage order.
#define FROM_RGBA(order, c)                                                                        \
    ((order) == ORD_A           ? c.wwww                                                           \
     : (order) == ORD_RA        ? c.xwww                                                           \
     : (order) == ORD_BGRA      ? c.zyxw                                                           \
     : (order) == ORD_sBGRA     ? c.zyxw                                                           \
     : (order) == ORD_ARGB      ? c.wxyz                                                           \
                                : c)

INLINE float4 fetch_f(__global const uchar* p, uint order, uint type)
{
    float4 s = load_pixel_f(p, type, channel_count(order));
    // sRGB codes are 8-bit: the three colour channels index the table.
    if (order == ORD_sRGBA || order == ORD_sBGRA)
        s.xyz = (float3)(kSRGBToLinear[p[0]], kSRGBToLinear[p[1]], kSRGBToLinear[p[2]]);
    return TO_RGBA(float4, order, s, 1.0f);
}

INLINE int4 fetch_i(__global const uchar* p, uint order, uint type)
{
    const int4 s = load_pixel_i(p, type, channel_count(order));
    return TO_RGBA(int4, order, s, 1);
}

INLINE float4 border_f(uint order) { return has_alpha(order) ? (float4)0.0f : (float4)(0, 0, 0, 1); }
INLINE int4 border_i(uint order) { return has_alpha(order) ? (int4)0 : (int4)(0, 0, 0, 1); }

INLINE float4 sample_f(IMG img, int4 c, uint order, uint type, bool clampToBorder)
{
    if (clampToBorder)
        return outside(img, c) ? border_f(order) : fetch_f(pixel_at(img, c), order, type);
    return fetch_f(pixel_at(img, clamp_coord(img, c)), order, type);
}

INLINE float4 linear_1d(IMG img, int4 i0, int4 i1, float4 f, uint order, uint type, bool b)
{
    return (1.0f - f.x) * sample_f(img, i0, order, type, b) +
           f.x * sample_f(img, (int4)(i1.x, i0.yzw), order, type, b);
}

INLINE float4 linear_2d(IMG img, int4 i0, int4 i1, float4 f, uint order, uint type, bool b)
{
    return (1.0f - f.y) * linear_1d(img, i0, i1, f, order, type, b) +
           f.y * linear_1d(img, (int4)(i0.x, i1.y, i0.zw), i1, f, order, type, b);
}

INLINE float4 linear_3d(IMG img, int4 i0, int4 i1, float4 f, uint order, uint type, bool b)
{
    return (1.0f - f.z) * linear_2d(img, i0, i1, f, order, type, b) +
           f.z * linear_2d(img, (int4)(i0.xy, i1.z, i0.w), i1, f, order, type, b);
}

INLINE void write_f(__global uchar* p, float4 colour, int inside, uint order, uint type)
{
    if (!inside)
        return;
    // sRGB colour channels are stored as their codes over 255.
    if (order == ORD_sRGBA || order == ORD_sBGRA)
        colour.xyz = (float3)(linear_to_srgb_code(colour.x), linear_to_srgb_code(colour.y),
                              linear_to_srgb_code(colour.z)) /
                     255.0f;
    store_pixel_f(p, type, channel_count(order), FROM_RGBA(order, colour));
}

INLINE void write_i(__global uchar* p, int4 colour, int inside, uint order, uint type)
{
    if (!inside)
        return;
    store_pixel_i(p, type, channel_count(order), FROM_RGBA(order, colour));
}

// --- the callbacks of every format -------------------------------------------

#define LINEAR_READS(D, O, T)                                                                      \
    CALLBACK float4 read_sample_LINEAR##D##_NO_CLAMP_##O##_##T(IMG img, int4 i0, int4 i1,        \
                                                                float4 f)                          \
    {                                                                                              \
        return linear_##D(img, i0, i1, f, ORD_##O, TY_##T, false);                                 \
    }                                                                                              \
    CALLBACK float4 read_sample_LINEAR##D##_CLAMP_##O##_##T(IMG img, int4 i0, int4 i1, float4 f) \
    {                                                                                              \
        return linear_##D(img, i0, i1, f, ORD_##O, TY_##T, true);                                  \
    }

#define linear_1D linear_1d
#define linear_2D linear_2d
#define linear_3D linear_3d

#define FLOAT_FORMAT(O, T)                                                                         \
    CALLBACK float4 read_sample_NEAREST_NO_CLAMP_##O##_##T(__global const uchar* pixel)            \
    {                                                                                              \
        return fetch_f(pixel, ORD_##O, TY_##T);                                                    \
    }                                                                                              \
    CALLBACK float4 read_sample_NEAREST_CLAMP_##O##_##T(IMG img, int4 c)                           \
    {                                                                                              \
        return sample_f(img, c, ORD_##O, TY_##T, true);                                            \
    }                                                                                              \
    LINEAR_READS(1D, O, T)                                                                         \
    LINEAR_READS(2D, O, T)                                                                         \
    LINEAR_READS(3D, O, T)                                                                         \
    CALLBACK void write_sample_##O##_##T(__global uchar* pixel, float4 colour, int inside)         \
    {                                                                                              \
        write_f(pixel, colour, inside, ORD_##O, TY_##T);                                           \
    }

#define INT_FORMAT(O, T)                                                                           \
    CALLBACK int4 read_sample_NEAREST_NO_CLAMP_##O##_##T(__global const uchar* pixel)              \
    {                                                                                              \
        return fetch_i(pixel, ORD_##O, TY_##T);                                                    \
    }                                                                                              \
    CALLBACK int4 read_sample_NEAREST_CLAMP_##O##_##T(IMG img, int4 c)                             \
    {                                                                                              \
        return outside(img, c) ? border_i(ORD_##O) : fetch_i(pixel_at(img, c), ORD_##O, TY_##T);   \
    }                                                                                              \
    CALLBACK void write_sample_##O##_##T(__global uchar* pixel, int4 colour, int inside)           \
    {                                                                                              \
        write_i(pixel, colour, inside, ORD_##O, TY_##T);                                           \
    }

FLOAT_FORMAT(A, FLOAT)
FLOAT_FORMAT(A, HALF_FLOAT)
INT_FORMAT(A, SIGNED_INT16)
INT_FORMAT(A, SIGNED_INT32)
INT_FORMAT(A, SIGNED_INT8)
FLOAT_FORMAT(A, SNORM_INT16)
FLOAT_FORMAT(A, SNORM_INT8)
FLOAT_FORMAT(A, UNORM_INT16)
FLOAT_FORMAT(A, UNORM_INT8)
INT_FORMAT(A, UNSIGNED_INT16)
INT_FORMAT(A, UNSIGNED_INT32)
INT_FORMAT(A, UNSIGNED_INT8)
INT_FORMAT(ARGB, SIGNED_INT8)
FLOAT_FORMAT(ARGB, SNORM_INT16)
FLOAT_FORMAT(ARGB, SNORM_INT8)
FLOAT_FORMAT(ARGB, UNORM_INT8)
INT_FORMAT(ARGB, UNSIGNED_INT8)
INT_FORMAT(BGRA, SIGNED_INT8)
FLOAT_FORMAT(BGRA, SNORM_INT16)
FLOAT_FORMAT(BGRA, SNORM_INT8)
FLOAT_FORMAT(BGRA, UNORM_INT8)
INT_FORMAT(BGRA, UNSIGNED_INT8)
FLOAT_FORMAT(DEPTH, FLOAT)
FLOAT_FORMAT(DEPTH, UNORM_INT16)
FLOAT_FORMAT(INTENSITY, FLOAT)
FLOAT_FORMAT(INTENSITY, HALF_FLOAT)
FLOAT_FORMAT(INTENSITY, SNORM_INT16)
FLOAT_FORMAT(INTENSITY, SNORM_INT8)
FLOAT_FORMAT(INTENSITY, UNORM_INT16)
FLOAT_FORMAT(INTENSITY, UNORM_INT8)
FLOAT_FORMAT(LUMINANCE, FLOAT)
FLOAT_FORMAT(LUMINANCE, HALF_FLOAT)
FLOAT_FORMAT(LUMINANCE, SNORM_INT16)
FLOAT_FORMAT(LUMINANCE, SNORM_INT8)
FLOAT_FORMAT(LUMINANCE, UNORM_INT16)
FLOAT_FORMAT(LUMINANCE, UNORM_INT8)
FLOAT_FORMAT(R, FLOAT)
FLOAT_FORMAT(R, HALF_FLOAT)
INT_FORMAT(R, SIGNED_INT16)
INT_FORMAT(R, SIGNED_INT32)
INT_FORMAT(R, SIGNED_INT8)
FLOAT_FORMAT(R, SNORM_INT16)
FLOAT_FORMAT(R, SNORM_INT8)
FLOAT_FORMAT(R, UNORM_INT16)
FLOAT_FORMAT(R, UNORM_INT8)
INT_FORMAT(R, UNSIGNED_INT16)
INT_FORMAT(R, UNSIGNED_INT32)
INT_FORMAT(R, UNSIGNED_INT8)
FLOAT_FORMAT(RA, FLOAT)
FLOAT_FORMAT(RA, HALF_FLOAT)
INT_FORMAT(RA, SIGNED_INT16)
INT_FORMAT(RA, SIGNED_INT32)
INT_FORMAT(RA, SIGNED_INT8)
FLOAT_FORMAT(RA, SNORM_INT16)
FLOAT_FORMAT(RA, SNORM_INT8)
FLOAT_FORMAT(RA, UNORM_INT16)
FLOAT_FORMAT(RA, UNORM_INT8)
INT_FORMAT(RA, UNSIGNED_INT16)
INT_FORMAT(RA, UNSIGNED_INT32)
INT_FORMAT(RA, UNSIGNED_INT8)
FLOAT_FORMAT(RG, FLOAT)
FLOAT_FORMAT(RG, HALF_FLOAT)
INT_FORMAT(RG, SIGNED_INT16)
INT_FORMAT(RG, SIGNED_INT32)
INT_FORMAT(RG, SIGNED_INT8)
FLOAT_FORMAT(RG, SNORM_INT16)
FLOAT_FORMAT(RG, SNORM_INT8)
FLOAT_FORMAT(RG, UNORM_INT16)
FLOAT_FORMAT(RG, UNORM_INT8)
INT_FORMAT(RG, UNSIGNED_INT16)
INT_FORMAT(RG, UNSIGNED_INT32)
INT_FORMAT(RG, UNSIGNED_INT8)
FLOAT_FORMAT(RGBA, FLOAT)
FLOAT_FORMAT(RGBA, HALF_FLOAT)
INT_FORMAT(RGBA, SIGNED_INT16)
INT_FORMAT(RGBA, SIGNED_INT32)
INT_FORMAT(RGBA, SIGNED_INT8)
FLOAT_FORMAT(RGBA, SNORM_INT16)
FLOAT_FORMAT(RGBA, SNORM_INT8)
FLOAT_FORMAT(RGBA, UNORM_INT16)
FLOAT_FORMAT(RGBA, UNORM_INT8)
INT_FORMAT(RGBA, UNSIGNED_INT16)
INT_FORMAT(RGBA, UNSIGNED_INT32)
INT_FORMAT(RGBA, UNSIGNED_INT8)
FLOAT_FORMAT(sBGRA, UNORM_INT8)
FLOAT_FORMAT(sRGBA, UNORM_INT8)

// --- structure-of-arrays reads and writes of 2D images -----------------------------
//
// The vector forms of the image built-ins serve N work-items with one call:
//
//   void soaN_read_sample_NEAREST_NO_CLAMP_<order>_<type>(img, intN x, intN y, floatN* rgba)
//          the pixels at (x[i], y[i]), each coordinate clamped to the image as
//          the scalar built-ins clamp it; rgba[0..3] receive the red, green,
//          blue and alpha of every lane
//   void soaN_write_sample_<order>_<type>(img, intN x, intN y, floatN r, g, b, a)
//          stores the lanes whose coordinate lies in the image, nothing else
//   soaN_read_sample_PER_LANE_FLOAT, soaN_write_sample_PER_LANE_FLOAT
//          the same for a format without forms of its own: each lane gets
//          what the format's one-pixel callbacks give a scalar built-in, from
//          the record's order and data type (a float read of an integer
//          image, which the standard leaves undefined, gives 0 as the
//          undefined-sample read does; a float write to one stores the
//          colour's bits as the integer write does)
//
// The lanes the vector built-ins leave off carry coordinates outside the
// image: a read of them reads a pixel of the image, a write stores nothing.

INLINE bool integer_type(uint type) { return type >= TY_SIGNED_INT8 && type <= TY_UNSIGNED_INT32; }

/// The address of the pixel at (x, y) of a 2D image, each lane clamped to
/// the image as an unsigned number (what the scalar built-ins address).
INLINE __global uchar* clamped_pixel_2d(IMG img, int x, int y)
{
    return img->data + (size_t)min(as_uint(x), img->largest.x) * img->elementSize +
           (size_t)min(as_uint(y), img->largest.y) * img->pitch[0];
}

INLINE int inside_2d(IMG img, int x, int y)
{
    return as_uint(x) <= img->largest.x && as_uint(y) <= img->largest.y;
}

#define LANES_4 (uint4)(0, 1, 2, 3)
#define LANES_8 (uint8)(0, 1, 2, 3, 4, 5, 6, 7)
#define LANES_16 (uint16)(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)

#define SOA_FORMS(N)                                                                               \
    /* Whether the lanes are N neighbouring pixels of one row, all in the */                      \
    /* image: what a kernel indexed by its global ids reads and writes, */                        \
    /* one access of N pixels. */                                                                  \
    INLINE bool soa##N##_one_run(IMG img, int##N x, int##N y)                                      \
    {                                                                                              \
        const uint first = as_uint(x[0]);                                                          \
        return all(as_uint##N(x) == first + LANES_##N) && all(y == y[0]) &&                        \
               img->largest.x >= N - 1 && first <= img->largest.x - (N - 1) &&                     \
               as_uint(y[0]) <= img->largest.y;                                                    \
    }                                                                                              \
    /* The lanes one by one, out of line: the run of one row then needs */                        \
    /* few registers, which the callback convention has it save. */                                \
    __attribute__((noinline)) static uint##N soa##N##_words_per_lane(IMG img, int##N x, int##N y)  \
    {                                                                                              \
        uint words[N];                                                                             \
        for (int i = 0; i < N; ++i)                                                                \
            words[i] = *(__global const uint*)clamped_pixel_2d(img, x[i], y[i]);                   \
        return vload##N(0, words);                                                                 \
    }                                                                                              \
    __attribute__((noinline)) static void soa##N##_store_words_per_lane(IMG img, int##N x,         \
                                                                        int##N y, uint##N word)    \
    {                                                                                              \
        uint words[N];                                                                             \
        vstore##N(word, 0, words);                                                                 \
        for (int i = 0; i < N; ++i)                                                                \
            if (inside_2d(img, x[i], y[i]))                                                        \
                *(__global uint*)clamped_pixel_2d(img, x[i], y[i]) = words[i];                     \
    }                                                                                              \
    CALLBACK void soa##N##_read_sample_NEAREST_NO_CLAMP_RGBA_UNORM_INT8(IMG img, int##N x,         \
                                                                        int##N y, float##N* rgba)  \
    {                                                                                              \
        const uint##N word =                                                                       \
            soa##N##_one_run(img, x, y)                                                            \
                ? vload##N(0, (__global const uint*)clamped_pixel_2d(img, x[0], y[0]))             \
                : soa##N##_words_per_lane(img, x, y);                                              \
        rgba[0] = convert_float##N(word & 0xFF) / 255.0f;                                          \
        rgba[1] = convert_float##N((word >> 8) & 0xFF) / 255.0f;                                   \
        rgba[2] = convert_float##N((word >> 16) & 0xFF) / 255.0f;                                  \
        rgba[3] = convert_float##N(word >> 24) / 255.0f;                                           \
    }                                                                                              \
    INLINE uint##N unorm8_code##N(float##N v)                                                      \
    {                                                                                              \
        const float##N t = v * 255.0f;                                                             \
        const float##N low = t > 0.0f ? t : 0.0f;                                                  \
        /* 0 to 255, exact: the signed conversion is the one instruction. */                       \
        return as_uint##N(convert_int##N(rint(low < 255.0f ? low : 255.0f)));                     \
    }                                                                                              \
    CALLBACK void soa##N##_write_sample_RGBA_UNORM_INT8(IMG img, int##N x, int##N y, float##N r,   \
                                                        float##N g, float##N b, float##N a)        \
    {                                                                                              \
        const uint##N word = unorm8_code##N(r) | unorm8_code##N(g) << 8 |                          \
                             unorm8_code##N(b) << 16 | unorm8_code##N(a) << 24;                    \
        if (soa##N##_one_run(img, x, y))                                                           \
            vstore##N(word, 0, (__global uint*)clamped_pixel_2d(img, x[0], y[0]));                 \
        else                                                                                       \
            soa##N##_store_words_per_lane(img, x, y, word);                                        \
    }                                                                                              \
    CALLBACK void soa##N##_read_sample_PER_LANE_FLOAT(IMG img, int##N x, int##N y, float##N* rgba) \
    {                                                                                              \
        const uint order = img->order, type = img->type;                                           \
        const bool integer = integer_type(type);                                                   \
        for (int i = 0; i < N; ++i)                                                                \
        {                                                                                          \
            const float4 p =                                                                       \
                integer ? 0.0f : fetch_f(clamped_pixel_2d(img, x[i], y[i]), order, type);          \
            rgba[0][i] = p.x;                                                                      \
            rgba[1][i] = p.y;                                                                      \
            rgba[2][i] = p.z;                                                                      \
            rgba[3][i] = p.w;                                                                      \
        }                                                                                          \
    }                                                                                              \
    CALLBACK void soa##N##_write_sample_PER_LANE_FLOAT(IMG img, int##N x, int##N y, float##N r,    \
                                                       float##N g, float##N b, float##N a)         \
    {                                                                                              \
        const uint order = img->order, type = img->type;                                           \
        const bool integer = integer_type(type);                                                   \
        for (int i = 0; i < N; ++i)                                                                \
        {                                                                                          \
            __global uchar* pixel = clamped_pixel_2d(img, x[i], y[i]);                             \
            const float4 colour = (float4)(r[i], g[i], b[i], a[i]);                                \
            const int inside = inside_2d(img, x[i], y[i]);                                         \
            if (integer)                                                                           \
                write_i(pixel, as_int4(colour), inside, order, type);                              \
            else                                                                                   \
                write_f(pixel, colour, inside, order, type);                                       \
        }                                                                                          \
    }

SOA_FORMS(4)
SOA_FORMS(8)
SOA_FORMS(16)

// --- coordinate transforms ------------------------------------------------------

INLINE int4 floor_to_int(float4 u) { return convert_int4_sat_rtn(u); }

#define NEAREST_TRANSFORM(MODE, NORM, BODY)                                                        \
    CALLBACK int4 trans_coord_float_##MODE##_##NORM##_NEAREST(IMG img, float4 coord)               \
    {                                                                                              \
        BODY                                                                                       \
    }                                                                                              \
    CALLBACK int4 trans_coord_float_float_##MODE##_##NORM##_NEAREST(IMG img, float4 coord)         \
    {                                                                                              \
        BODY                                                                                       \
    }

NEAREST_TRANSFORM(NONE, FALSE, return floor_to_int(coord);)
NEAREST_TRANSFORM(NONE, TRUE, return floor_to_int(coord * img->sizeAsFloat);)
NEAREST_TRANSFORM(CLAMP_TO_EDGE, FALSE,
                  return clamp(floor_to_int(coord), (int4)0, as_int4(img->largest));)
NEAREST_TRANSFORM(CLAMP_TO_EDGE, TRUE,
                  return clamp(floor_to_int(coord * img->sizeAsFloat), (int4)0,
                               as_int4(img->largest));)
NEAREST_TRANSFORM(REPEAT, TRUE, {
    const int4 i = floor_to_int((coord - floor(coord)) * img->sizeAsFloat);
    return select(i, i - as_int4(img->size), i > as_int4(img->largest));
})
NEAREST_TRANSFORM(MIRRORED_REPEAT, TRUE, {
    const float4 s = fabs(coord - 2.0f * rint(0.5f * coord));
    return min(floor_to_int(s * img->sizeAsFloat), as_int4(img->largest));
})

/// The two samples around u − 0.5 and the fraction between them.
INLINE float4 linear_pair(float4 u, int4* i0, int4* i1)
{
    const float4 f = u - 0.5f;
    const float4 lower = floor(f);
    *i0 = convert_int4_sat(lower);
    *i1 = add_sat(*i0, (int4)1);
    return f - lower;
}

#define LINEAR_TRANSFORM(MODE, NORM, BODY)                                                         \
    CALLBACK float4 trans_coord_float_float_##MODE##_##NORM##_LINEAR(IMG img, float4 coord,        \
                                                                     int4* i0, int4* i1)           \
    {                                                                                              \
        BODY                                                                                       \
    }

LINEAR_TRANSFORM(NONE, FALSE, return linear_pair(coord, i0, i1);)
LINEAR_TRANSFORM(NONE, TRUE, return linear_pair(coord * img->sizeAsFloat, i0, i1);)
LINEAR_TRANSFORM(CLAMP_TO_EDGE, FALSE, {
    const float4 f = linear_pair(coord, i0, i1);
    *i0 = clamp(*i0, (int4)0, as_int4(img->largest));
    *i1 = clamp(*i1, (int4)0, as_int4(img->largest));
    return f;
})
LINEAR_TRANSFORM(CLAMP_TO_EDGE, TRUE, {
    const float4 f = linear_pair(coord * img->sizeAsFloat, i0, i1);
    *i0 = clamp(*i0, (int4)0, as_int4(img->largest));
    *i1 = clamp(*i1, (int4)0, as_int4(img->largest));
    return f;
})
LINEAR_TRANSFORM(REPEAT, TRUE, {
    const float4 f = linear_pair((coord - floor(coord)) * img->sizeAsFloat, i0, i1);
    *i0 = select(*i0, *i0 + as_int4(img->size), *i0 < 0);
    *i1 = select(*i1, *i1 - as_int4(img->size), *i1 > as_int4(img->largest));
    return f;
})
LINEAR_TRANSFORM(MIRRORED_REPEAT, TRUE, {
    const float4 s = fabs(coord - 2.0f * rint(0.5f * coord));
    const float4 f = linear_pair(s * img->sizeAsFloat, i0, i1);
    *i0 = max(*i0, (int4)0);
    *i1 = min(*i1, as_int4(img->largest));
    return f;
})

// --- what the standard leaves undefined ------------------------------------------

/// Samplers and filters the standard gives no result for: sample 0, weight 0.
/// The reads answer 0 whichever read form calls them.
CALLBACK float4 trans_coord_float_UNDEFINED(IMG img, float4 coord, int4* i0, int4* i1)
{
    *i0 = 0;
    *i1 = 0;
    return 0.0f;
}
CALLBACK float4 trans_coord_float_float_UNDEFINED(IMG img, float4 coord, int4* i0, int4* i1)
{
    *i0 = 0;
    *i1 = 0;
    return 0.0f;
}
CALLBACK int4 read_sample_UNDEFINED_QUAD_INT(IMG img, int4 c) { return 0; }
CALLBACK float4 read_sample_UNDEFINED_QUAD_FLOAT(IMG img, int4 c) { return 0.0f; }
CALLBACK int4 soa4_read_sample_UNDEFINED_QUAD_INT(IMG img, int4 c) { return 0; }
CALLBACK int4 soa8_read_sample_UNDEFINED_QUAD_INT(IMG img, int4 c) { return 0; }
CALLBACK int4 soa16_read_sample_UNDEFINED_QUAD_INT(IMG img, int4 c) { return 0; }

/// Every table entry no format fills: a call returns zeros and does nothing.
CALLBACK int4 trap_function(void) { return 0; }
