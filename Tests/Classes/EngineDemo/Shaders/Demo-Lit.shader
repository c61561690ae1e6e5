// The demo's lit material: one vertex-lit pass, lit by the scene's lights
// and ambient in its main colour.
Shader "Demo/Lit" {
Properties {
    _Color ("Main Color", Color) = (1,1,1,1)
}

SubShader {
    Pass {
        Tags { "LightMode" = "Vertex" }
        Material {
            Diffuse [_Color]
            Ambient [_Color]
        }
        Lighting On
    }
}
}
